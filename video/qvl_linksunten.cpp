#include "video/qvl_linksunten.h"

qvl_linksunten::qvl_linksunten()
{
    instance_ = this;
}

qvl_linksunten::~qvl_linksunten()
{
    if (instance_ == this)
        instance_ = nullptr;
}
