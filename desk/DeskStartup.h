#pragma once

class QApplication;

// The desk's start, shared by the program and by what measures it: names
// the application, applies the visual style, creates the data module DM
// (which connects or reports the failure) and then the main window.
namespace DeskStartup {
void initialise(QApplication &app);
void createDataModuleAndWindow();
void finalise();
} // namespace DeskStartup
