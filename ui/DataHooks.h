#pragma once

// How the data layer's reports reach the user of a program with windows:
// the start-up failure in a plain message box, and every database call
// under the busy mouse pointer. Each program installs them once at start.
namespace DataHooks {
void install();
} // namespace DataHooks
