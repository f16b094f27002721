/*
 * Builds a dialog with two notebook pages of fixed text, one of hints and one of version and
 * credits, above OK and Cancel buttons. The constructor first creates the notebook, pages and
 * buttons and then calls do_layout, which attaches them to sizers and tabs and so needs all of
 * them to exist. The texts are composed once, during construction, in the language active at that
 * moment.
 */
#include "dialogs/preferences/qvl_dialog_about.h"

#include "core/qvl_globals.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {

const wxSize about_size(900, 600);
const wxPoint about_position(100, 100);
const int about_border = 5;
const char* const about_build_number = "2008";

// Each library this build uses, with what stands in for it here.
const char* const about_credits[] = {
    "ingenious wxWindows library (wxWidgets 3.2, wxwidgets.org)",
    "amazing ffmpeg library (FFmpeg, ffmpeg.org)",
    "JPEG Library (libjpeg, through FreeImage)",
    "FreeImage open source image library (FIPL) (freeimage.sourceforge.io)",
    "Crashreport library (the system's core dumps stand in for it)",
    "fast Compression library (liblzf)",
    "fast function evaluator (muParser)",
    "TinyXML library (grinninglizard.com/tinyxml)",
    "OSC library (oscpack)",
    "FBO library (OpenGL framebuffer objects through GLEW)",
    "Smartpointer library (the C++ standard library)",
    "gameswf library (no Flash player in this build)",
    "tap library (the C++ standard library's time and thread support)",
    "Midi library (PortMidi)",
};

// Makes a page whose text fills it, with a border. The page is a child of the notebook, which
// therefore destroys it, and the page in turn owns the label and the sizer; the label handed back
// is a plain pointer that nobody needs to delete.
wxPanel* about_text_page(wxNotebook* notebook, const wxString& text, wxStaticText*& label)
{
    auto* page = new wxPanel(notebook);
    label = new wxStaticText(page, wxID_ANY, text);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(label, 1, wxALL | wxEXPAND, about_border);
    page->SetSizer(sizer);
    sizer->Fit(page);
    return page;
}

} // namespace

// The third parameter is ignored, as the title is set below. The size and position passed in reach
// the base class but are then replaced by the dialog's own.
qvl_dialog_about::qvl_dialog_about(wxWindow* parent, wxWindowID id, const wxString&, const wxPoint& position,
                                   const wxSize& size)
    : wxDialog(parent, id, wxEmptyString, position, size, wxDEFAULT_DIALOG_STYLE)
{
    notebook = new wxNotebook(this, wxID_ANY);
    hints_page = about_text_page(notebook, hints_text(), hints_label);
    about_page = about_text_page(notebook, about_text(), about_label);
    // The standard ids give both buttons their stock labels and let wxDialog's own handling close
    // the dialog, so no event handler is needed here.
    ok_button = new wxButton(this, wxID_OK);
    cancel_button = new wxButton(this, wxID_CANCEL);
    SetTitle(_("About Quorvelle"));
    SetSize(about_size);
    Move(about_position);
    do_layout();
}

wxString qvl_dialog_about::hints_text()
{
    return wxString(_("Welcome to the settings area of Quorvelle")) + "\n\n\n" +
           _("- Please check the forum at forum.quorvelle.org if you have questions.") + "\n\n" +
           _("- Some settings need an application restart, marked (r)") + "\n" +
           _("- Some settings have a performance impact, marked (p)") + "\n" +
           _("- Some settings need a lot of system RAM, marked (m)") + "\n" +
           _("- Some settings need a lot of GPU RAM, marked (gm)") + "\n" +
           _("- Some settings may imply a security risk, marked (s) (opening network ports etc.)") + "\n\n" +
           _("- Have fun!") + "\n";
}

wxString qvl_dialog_about::about_text()
{
    wxString text = "\n\n";
    text += wxString(_("You are using Quorvelle")) + " " + _("\"Lantern\"") + "\n\n";
    text += wxString("Quorvelle") + " " + _("Beta Version") + " " + running_version + " BUILD " + about_build_number;
    text += "\n\n";
    text += wxString(_("(please refer to this version on any reports)")) + "\n\n" + _("This Software uses") + "\n";
    // An entry follows "- the " directly, so it carries no article of its own; a new library only
    // has to be added to the array. The wxString around the first literal is needed because two C
    // strings cannot be joined with +.
    for (const char* credit : about_credits)
        text += wxString("   - the ") + credit + "\n";
    text += wxString("\n") + _("Thank you very much for your great libraries and the great support you gave!");
    return text;
}

void qvl_dialog_about::do_layout()
{
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(ok_button, 0, wxALL, about_border);
    buttons->Add(cancel_button, 0, wxALL, about_border);
    auto* dialog = new wxBoxSizer(wxVERTICAL);
    // Proportion 1 gives the notebook all spare height, while the button row with 0 keeps its
    // natural size.
    dialog->Add(notebook, 1, wxEXPAND);
    dialog->Add(buttons, 0, wxALL, about_border);
    notebook->AddPage(hints_page, _("Hints"));
    notebook->AddPage(about_page, _("About"));
    SetSizer(dialog);
    Layout();
    // Runs last, when the 900 x 600 size is set, so the final position is the centred one.
    Centre();
}
