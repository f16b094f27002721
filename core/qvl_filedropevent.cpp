/*
 * Gives its events wxID_ANY, so handlers tell them by type, not by id.
 */
#include "core/qvl_filedropevent.h"

wxDEFINE_EVENT(QVL_EVT_FILEDROP, qvl_filedropevent);

qvl_filedropevent::qvl_filedropevent(const wxArrayString& names)
    : wxCommandEvent(QVL_EVT_FILEDROP, wxID_ANY), names_(names)
{
}
