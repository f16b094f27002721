#pragma once
// Saves the scissor test (enabled and box) and puts it back at the end of the
// scope. clip_to_rect also narrows drawing to a rectangle for the scope.

struct qvl_floatrect;

class qvl_scissor_guard {
public:
    qvl_scissor_guard();

    // A guard that narrows drawing to the rectangle of the two corners
    // (window pixels, either order), within the current scissor box when the
    // test is already on (nothing is drawn when they do not overlap).
    //     const auto clip = qvl_scissor_guard::clip_to_rect(x1, y1, x2, y2);
    static qvl_scissor_guard clip_to_rect(float x1, float y1, float x2, float y2);

    ~qvl_scissor_guard();
    qvl_scissor_guard(const qvl_scissor_guard&) = delete;
    qvl_scissor_guard& operator=(const qvl_scissor_guard&) = delete;

private:
    explicit qvl_scissor_guard(const qvl_floatrect& corners);
    void save_box();

    bool enabled_ = false;
    float box_[4] = {0, 0, 0, 0}; // x, y, width, height
};
