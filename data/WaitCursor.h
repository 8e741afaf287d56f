#pragma once

// Shows the busy mouse pointer for as long as it lives. Every database call
// holds one; nested guards are harmless. Does nothing without a GUI.
class WaitCursor
{
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

private:
    bool m_active = false;
};
