/*
 * Emits one quad corner by corner, each texture coordinate before its vertex, because glVertex2f
 * takes the coordinate current at that moment.
 */
#include "widgets/qvl_texture_quad.h"

#include <GL/glew.h>

void draw_texture_quad(float x1, float y1, float x2, float y2, float u, float v)
{
    glEnable(GL_TEXTURE_2D);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(x1, y1);
    glTexCoord2f(0, v);
    glVertex2f(x1, y2);
    glTexCoord2f(u, v);
    glVertex2f(x2, y2);
    glTexCoord2f(u, 0);
    glVertex2f(x2, y1);
    glEnd();
    glDisable(GL_TEXTURE_2D);
}
