/*
 * Hands texture work to a worker thread and matches the results to their requests by ticket, since
 * several requests may have the same shape. A caller checks works(), then calls ask(), and
 * collects finished textures later through take_made().
 */
#include "core/qvl_texture_maker.h"

#include "core/qvl_log.h"
#include "platform/qvl_gl_worker.h"

#include <algorithm>

qvl_texture_maker::qvl_texture_maker() = default;

qvl_texture_maker::~qvl_texture_maker()
{
    stop();
}

bool qvl_texture_maker::works()
{
    // A failed start is remembered too, so it is tried and logged once until stop() resets tried_.
    if (!tried_) {
        tried_ = true;
        // The current context (the pool's callers draw) shares its objects
        // with the main context and so with the thread's.
        worker_ = qvl_gl_worker::start();
        if (!worker_)
            QVL_INFO("textures: no second OpenGL context for making large textures aside; they are made in the "
                     "frame step, which then takes longer");
    }
    return worker_ != nullptr;
}

void qvl_texture_maker::ask(const qvl_texture_shape& shape, std::function<GLuint()> make)
{
    const uint64_t ticket = next_ticket_++;
    asked_[ticket] = shape;
    // worker_ is used unchecked: works() must have returned true since the last stop().
    worker_->post(ticket, std::move(make));
}

int qvl_texture_maker::asked(const qvl_texture_shape& shape) const
{
    return int(std::count_if(asked_.begin(), asked_.end(),
                             [&](const auto& entry) { return entry.second == shape; }));
}

std::vector<qvl_texture_maker::made> qvl_texture_maker::take_made()
{
    std::vector<made> taken;
    if (!worker_)
        return taken;
    for (const auto& [ticket, texture] : worker_->take_done()) {
        const auto found = asked_.find(ticket);
        if (found == asked_.end())
            continue;
        taken.emplace_back(found->second, texture);
        asked_.erase(found);
    }
    return taken;
}

std::vector<qvl_texture_maker::made> qvl_texture_maker::stop()
{
    // The order matters: finish() comes before the last collection, and take_made() needs both
    // worker_ and the tickets in asked_.
    if (worker_)
        worker_->finish();
    std::vector<made> left = take_made();
    worker_.reset();
    asked_.clear();
    tried_ = false;
    return left;
}
