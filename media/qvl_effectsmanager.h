#pragma once
// The effects manager: scans the effects folder of the resources for effect
// packs (*.fxpack, else *.zip; names beginning "_" are inactive, "sys_"
// ones are system effects, compiled at the scan and not listed), finds
// effects by name, runs an effect as one render pass into a pool texture and
// gives consumers their parameter controls. One instance, made by the object
// graph; instance() is none before and after. Main thread, main OpenGL
// context current.
#include "media/qvl_fxpack.h"
#include "platform/qvl_framebufferobject.h"

#include <wx/arrstr.h>

#include <map>
#include <memory>
#include <vector>

// Whether the pack's file name (with extension) is a system pack, which the
// operator may neither switch off nor replace: a name beginning "sys_", or
// the pack of the empty effect that every clip renders through.
bool is_system_pack(const wxString& name);

class qvl_effectsmanager {
public:
    // The marker apply returns for an effect that does not exist or cannot load.
    static constexpr GLuint no_value = static_cast<GLuint>(-33);
    // The marker apply returns for an effect whose program waits to be
    // compiled in a later frame step (qvl_picture_work_budget).
    static constexpr GLuint waits = static_cast<GLuint>(-34);
    static const wxString no_effect; // "0-No-Effect"

    qvl_effectsmanager();
    ~qvl_effectsmanager();
    qvl_effectsmanager(const qvl_effectsmanager&) = delete;
    qvl_effectsmanager& operator=(const qvl_effectsmanager&) = delete;

    static qvl_effectsmanager* instance() { return instance_; }
    // The folder the manager scans for packs, ending in a separator: the
    // user's "effects" folder, where packs are switched by renaming and
    // fetched packs go. The shipped packs are only read: each is copied in
    // unless the user switched it off or holds a copy as new.
    static wxString packs_folder();

    // Rescans the effects folder and replaces every effect. What goes wrong
    // while packs load (here and in ensure_loaded) goes into the log, never
    // into a box: packs load while the show plays.
    void load_all();
    // True when the effect exists and is loaded; reported otherwise.
    bool ensure_loaded(const wxString& effect);
    // One pass of the effect into a new texture of the output size; the
    // black texture when the effect refused to bind, no_value when it does
    // not exist or cannot load, waits when its program is not compiled yet
    // and the frame step has no room for it (it is compiled and first drawn
    // in a later step). The manager's framebuffer stays bound with the
    // output on colour attachment 0.
    GLuint apply(qvl_cached_media* medium, GLuint input, const wxString& effect,
                 const qvl_ptr<qvl_widget>& consumer, double width, double height);
    void output_size(const qvl_widget* consumer, double width, double height, int& out_width,
                     int& out_height) const;
    void forget_consumer(const qvl_widget* consumer);

    int param_count(const wxString& effect);
    qvl_ptr<qvl_widget> param_widget(const wxString& effect, const qvl_ptr<qvl_widget>& consumer, int n);
    qvl_ptr<qvl_widget> color_param(const wxString& effect, const qvl_ptr<qvl_widget>& consumer, int n);
    bool uses_several_samplers(const wxString& effect);
    // The consumer's parameter values (its controls made first when it has
    // none yet) under prefix + the parameter's number from 1.
    void collect_param_values(const wxString& prefix, std::map<wxString, float>& values,
                              const wxString& effect, const qvl_ptr<qvl_widget>& consumer);
    void save_params_xml(const wxString& effect, const qvl_ptr<qvl_widget>& consumer, TiXmlElement& element);
    void load_param_xml(const wxString& effect, int n, const qvl_ptr<qvl_widget>& consumer,
                        const TiXmlElement* element, int64_t load_offset);
    void draw_params(const wxString& effect, const qvl_widget* consumer);

    // The user-visible effect names, in scan order.
    wxArrayString& effect_names() { return names_; }
    const wxString& effects_folder() const { return folder_; }
    qvl_fxpack* find(const wxString& effect) const;

private:
    static inline qvl_effectsmanager* instance_ = nullptr;
    GLuint draw_pass(qvl_cached_media* medium, GLuint input, qvl_fxpack& pack, const qvl_ptr<qvl_widget>& consumer,
                     double width, double height);
    void draw_pass_quad(const qvl_fxpack& effect, bool flipped) const;

    wxArrayString names_;
    std::vector<std::unique_ptr<qvl_fxpack>> effects_;
    std::map<wxString, qvl_fxpack*> by_name_;
    wxString folder_;
    qvl_framebufferobject framebuffer_;
};
