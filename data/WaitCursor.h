#pragma once

#include <functional>

// Shows that the program is busy for as long as it lives: every database
// call holds one, and nested guards are harmless. The data layer draws
// nothing itself: a program with windows installs how the busy state is
// shown (the busy mouse pointer); without one, or on any thread other than
// the one that runs the windows, a guard does nothing.
class WaitCursor
{
public:
    // Called with true when a guard begins and with false when it ends.
    using Indicator = std::function<void(bool busy)>;
    static void setIndicator(Indicator indicator);

    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

private:
    bool m_active = false;
};
