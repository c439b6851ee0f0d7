#include "report_window/report_printing.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <memory>
#include <vector>

namespace korvanel {
namespace {

// Print geometry in points (72 to the inch).
constexpr double kPointsPerInch = 72;
constexpr double kTextWidth = 540;
constexpr double kBlockLeft = 50;
constexpr double kBlockTop = 50;
constexpr double kBlockHeight = 720;

// One laid-out line of the text: its layout, its index there, its extent in device units.
struct PrintLine {
    const QTextLayout* layout = nullptr;
    int index = 0;
    double top = 0;
    double bottom = 0;
};

// Every laid-out line of the document, top to bottom.
std::vector<PrintLine> printLines(const QTextDocument& doc) {
    std::vector<PrintLine> lines;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (!layout) continue;
        const double blockTop = layout->position().y();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QRectF rect = layout->lineAt(i).rect();
            lines.push_back({layout, i, blockTop + rect.top(), blockTop + rect.bottom()});
        }
    }
    return lines;
}

}  // namespace

int printText(QPagedPaintDevice& device, const QTextDocument& text, const QFont& font) {
    // Lay the text out for the device itself, so that it is measured with the printer's own
    // resolution; points are turned into device units with its resolution.
    const double unitX = device.logicalDpiX() / kPointsPerInch;
    const double unitY = device.logicalDpiY() / kPointsPerInch;

    const std::unique_ptr<QTextDocument> doc(text.clone());
    doc->documentLayout()->setPaintDevice(&device);
    doc->setDefaultFont(font);
    doc->setDocumentMargin(0);
    QTextOption option = doc->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc->setDefaultTextOption(option);
    doc->setTextWidth(kTextWidth * unitX);
    doc->size();  // completes the layout

    const std::vector<PrintLine> lines = printLines(*doc);
    const double blockHeight = kBlockHeight * unitY;

    QPainter painter;
    if (!painter.begin(&device)) return 0;
    painter.setPen(Qt::black);

    int pages = 0;
    std::size_t next = 0;
    do {
        // The next block: whole lines up to the block height, at least one line per page.
        // Only the block's own lines are drawn, so no part of the page before or after
        // lands, hidden or not, on this page.
        const std::size_t first = next;
        const double top = next < lines.size() ? lines[next].top : 0;
        while (next < lines.size() && (next == first || lines[next].bottom - top <= blockHeight)) {
            ++next;
        }
        if (pages > 0) device.newPage();
        painter.save();
        painter.translate(kBlockLeft * unitX, kBlockTop * unitY - top);
        for (std::size_t i = first; i < next; ++i) {
            lines[i].layout->lineAt(lines[i].index).draw(&painter, lines[i].layout->position());
        }
        painter.restore();
        ++pages;
    } while (next < lines.size());

    painter.end();
    return pages;
}

}  // namespace korvanel
