#pragma once

class QFont;
class QPagedPaintDevice;
class QTextDocument;

namespace korvanel {

// Prints a text the way the output window's "Print" does: the text is laid out 7.5 inches
// (540 points, 72 to the inch) wide and drawn in blocks of at most 10 inches (720 points) of
// whole lines, each block with its top left corner 50 points right of and below the page's
// origin; every block after the first starts a new page. The text keeps the fonts and styles
// of `text`, with `font` as its default font. Every line end of the text area (each of the
// report's CR LF and each lone CR of the history) is a line of its own on paper.
//
// `device` is a QPrinter from the print dialog, or a PDF printer in tests. Returns the number
// of pages printed, 0 when painting on the device could not begin.
int printText(QPagedPaintDevice& device, const QTextDocument& text, const QFont& font);

}  // namespace korvanel
