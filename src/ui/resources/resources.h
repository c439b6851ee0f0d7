#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

namespace korvanel {

// The resources bundled into the program, by the names it looks them up with.
inline constexpr const char* kClickClip = "click.wav";         // the click of an accepted answer
inline constexpr const char* kBellClip = "ding2.wav";          // the bell of a progress stage
inline constexpr const char* kSplashPicture = "NewNewSplash";  // the graph area's picture
inline constexpr const char* kSplashPictureOldName = "NewNewSplash.pct";  // the same picture
inline constexpr const char* kProgramIcon = "korvanel.svg";               // the windows' icon

// Makes the bundled resources visible to Qt. Safe to call any number of times; every function
// here calls it, so only code that opens resources by itself needs it.
void initResources();

// ":/<name>", the path of a bundled resource, and "qrc:/<name>", its URL.
QString resourcePath(const char* name);
QString resourceUrl(const char* name);

// The splash picture at its own size (378 x 198, the graph area), rendered from its vector
// source the first time and kept. Needs a QGuiApplication (for the fonts). A null image if the
// resource cannot be rendered. The main window gives it to the graph canvas as its first
// backdrop; the picture buffer gets it through newSplashBuffer() (graph/run_graph.h).
QImage splashPicture();

// The program's icon for its windows, rendered from the same vector source as the desktop
// entry's icon. An empty icon if the resource cannot be rendered.
QIcon programIcon();

// Starts rendering the splash picture and the program's icon on a thread of their own, so
// that splashPicture() and programIcon() find them done or wait only for the rest. Called from
// the GUI thread once the QGuiApplication exists; later calls do nothing. Without it, the
// first of the two renders them on the spot.
void startRenderingPictures();

}  // namespace korvanel
