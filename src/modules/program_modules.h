#pragma once

// Parts of the program that the first paint of the main window does not need (the sound
// output with its audio libraries) are built as modules and loaded after the window is shown.
// They are loaded only from fixed folders computed from where the running executable lies,
// never from the environment or the working folder, so nothing outside the installation can
// change what code runs. A module that is missing or cannot be loaded is reported with its
// path and the reason; the caller tells the operator and goes on without it.

#include <QObject>
#include <QString>
#include <QStringList>

namespace korvanel {

// The folders modules are looked for in, in order: the installation's private library folder
// (bin/../lib/<triplet>/korvanel beside the installed executable), then the executable's own
// folder (the build tree). Absolute paths, from where the system says the executable lies; none
// when it cannot tell.
QStringList moduleFolders();

// The file name of the module `name` ("sound-output" -> "sound-output.so"; "sound-output.dll" on
// Windows), as CMake names a module library.
QString moduleFileName(const QString& name);

struct LoadedModule {
    QObject* instance = nullptr;  // owned by the plugin system, kept for the program's life
    QString problem;              // why there is none: path and reason, or where it was sought
};

// Loads the module `name` from the first of `folders` that holds it as a regular file. A
// module found but not loadable is not looked for further.
LoadedModule loadModule(const QString& name, const QStringList& folders);

}  // namespace korvanel
