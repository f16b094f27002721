/*
 * Hands the new box width to the page, with -1 in place of a column index.
 */
#include "playlist/qvl_playlistrowcomment.h"

#include "playlist/qvl_playlistcontainer.h"

qvl_playlistrowcomment::qvl_playlistrowcomment(qvl_playlistcontainer& owner) : page(owner)
{
    set_resizable_edges(edge_right);
}

void qvl_playlistrowcomment::on_resize(const qvl_floatrect& box)
{
    page.set_column_width(-1, box.x2 - box.x1);
}
