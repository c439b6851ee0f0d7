/*
 * Builds the output window: a plain-text area with Print, Save and Close buttons at fixed places
 * and a hidden answer-keys label. showReport fills the single instance's text area with setText,
 * and text() reads it back with every block and soft-line separator turned into CR LF; Save writes
 * that as UTF-8 through writeFileReplacing. Print asks for a printer through the replaceable
 * askPrinter and then either paints on the printer or, for print to file, renders an in-memory PDF
 * that is written the same way as a saved report. The saved and printed signals are emitted only
 * after a complete write or a print of at least one page, and every failed write ends in one
 * tellNotWritten message.
 */
#include "report_window/window4.h"

#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPalette>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTextDocument>

#include "report_window/report_file.h"
#include "report_window/report_printing.h"
#include "ui/accessible_texts.h"
#include "ui/answer_keys_line.h"
#include "ui/file_types.h"
#include "ui/fixed_layout.h"
#include "ui/single_instance.h"

namespace korvanel {
namespace {

// The line end text() puts in place of the document's paragraph and line separators.
const QString kCrLf = QStringLiteral("\r\n");
// Under the buttons, in the strip right of the text area.
constexpr QRect kAnswerKeysPlace{556, 110, 80, 360};

// Every button sits in the strip right of the text area at x 562, 69 by 20 pixels; only the top
// differs (14, 46, 78, 32 apart). Auto-default and default are off, so none of them is made a
// default button.
QPushButton* makeButton(const char* name, const QString& caption, int top, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(562, top, 69, 20);
    button->setFont(pixelFont("Times", 12));
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

}  // namespace

// The hints ask for a title bar with minimize and maximize buttons only; a close button is not
// among them, so the window is closed with PushButton3.
Window4::Window4(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint),
      EditField1(new QPlainTextEdit(this)),
      PushButton1(makeButton("PushButton1", QStringLiteral("Print"), 14, this)),
      PushButton2(makeButton("PushButton2", QStringLiteral("Save"), 46, this)),
      PushButton3(makeButton("PushButton3", QStringLiteral("Close"), 78, this)),
      AnswerKeysLine(new QLabel(this)) {
    setWindowTitle(QStringLiteral("Output"));
    // Starts at 640 by 480; the text area and the button strip are placed for exactly that size.
    resize(640, 480);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);

    // The controls keep their places when the window is resized.
    EditField1->setObjectName("EditField1");
    EditField1->setGeometry(0, 0, 550, 480);
    // Editable on purpose: the operator may change the report before printing or saving it.
    EditField1->setReadOnly(false);
    EditField1->setTabChangesFocus(true);  // Tab moves on to "Print"
    // Always shown, so the visible text width stays the same whether or not the text fills the
    // area.
    EditField1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette palette = EditField1->palette();
    // The text colour is set to black explicitly, whatever colour the style's palette would give.
    palette.setColor(QPalette::Text, Qt::black);
    EditField1->setPalette(palette);

    AnswerKeysLine->setObjectName("AnswerKeysLine");
    AnswerKeysLine->setGeometry(kAnswerKeysPlace);
    // Plain text, so a key line is shown as written even if it holds characters that rich text
    // would read as markup.
    AnswerKeysLine->setTextFormat(Qt::PlainText);
    AnswerKeysLine->setWordWrap(true);
    AnswerKeysLine->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont bold = AnswerKeysLine->font();
    bold.setBold(true);
    AnswerKeysLine->setFont(bold);
    // Hidden until setRunUnderWay shows it during a run.
    AnswerKeysLine->hide();

    // With Tab changing focus, Tab goes from the text area through Print, Save and Close in this
    // order.
    setTabOrder(EditField1, PushButton1);
    setTabOrder(PushButton1, PushButton2);
    setTabOrder(PushButton2, PushButton3);

    // The real dialogs by default; tests swap these members after construction.
    askSavePath = askSavePathWithDialog;
    askPrinter = askPrinterWithDialog;

    connect(PushButton1, &QPushButton::clicked, this, &Window4::PushButton1_Action);
    connect(PushButton2, &QPushButton::clicked, this, &Window4::PushButton2_Action);
    connect(PushButton3, &QPushButton::clicked, this, &Window4::PushButton3_Action);

    describeControls(*this,
                     {
                         {"EditField1", "Report text",
                          "The run report; it may be edited before printing or saving"},
                         {"PushButton1", nullptr, "Prints the report text as it stands"},
                         {"PushButton2", nullptr, "Saves the report text as it stands to a file"},
                         {"PushButton3", nullptr, "Closes the output window"},
                         {"AnswerKeysLine", nullptr,
                          "During a run: says that the run's answer keys pressed in this window "
                          "are answers"},
                     });
}

void Window4::setRunUnderWay(bool underWay, const QString& keyLine) {
    // The text is refreshed even when the label is being hidden, so it is already current the next
    // time a run starts.
    AnswerKeysLine->setText(
        answerKeysHereText(keyLine, QStringLiteral("every other key edits the report.")));
    AnswerKeysLine->setVisible(underWay);
}

QString Window4::text() const {
    // The raw text separates blocks with paragraph separators and holds typed soft breaks as
    // line separators; both are line ends and come back as CR LF. Nothing else is changed.
    QString raw = EditField1->document()->toRawText();
    // Separators stand only between blocks, so a text whose last line holds text comes back
    // without a final CR LF and one whose last line is empty comes back ending in CR LF.
    raw.replace(QChar::ParagraphSeparator, kCrLf);
    raw.replace(QChar::LineSeparator, kCrLf);
    return raw;
}

// The text area starts a new line (a block) at every CR LF, lone CR and LF.
void Window4::setText(const QString& text) {
    EditField1->setPlainText(text);
}

int Window4::printTo(QPagedPaintDevice& device) const {
    // The area's font is the default; printText works on a clone of the document, so the on-screen
    // layout is not touched.
    return printText(device, *EditField1->document(), EditField1->font());
}

void Window4::PushButton1_Action() {
    QPrinter printer(QPrinter::HighResolution);
    // Cancelling the dialog prints nothing and emits nothing.
    if (!askPrinter(printer, this)) return;
    const QString file = printer.outputFileName();
    // An empty output file name means a real printer; a name means the dialog's print to file,
    // which goes through printToFile so that a write failure reaches the operator.
    const int pages = file.isEmpty() ? printTo(printer) : printToFile(printer, file);
    // Zero pages means painting could not begin, so no signal.
    if (pages > 0) emit printed(pages);
}

// The print dialog's "print to file": the PDF is made in memory with the printer's settings
// and then saved the way a report is, so that a file which cannot be written completely is
// reported and the old file kept (the printer's own PDF output drops its write errors).
int Window4::printToFile(const QPrinter& printer, const QString& path) {
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    int pages = 0;
    {
        // The writer lives only in this block, so it is gone before the buffer's bytes are taken
        // below.
        QPdfWriter writer(&pdf);
        // The writer takes resolution, page layout, PDF version, title and creator from the
        // printer, so the file follows what was chosen in the dialog.
        writer.setResolution(printer.resolution());
        writer.setPageLayout(printer.pageLayout());
        writer.setPdfVersion(printer.pdfVersion());
        writer.setTitle(printer.docName());
        writer.setCreator(printer.creator());
        pages = printTo(writer);
    }
    // Nothing was painted: no file is written and no message shown, so an existing file keeps its
    // bytes.
    if (pages == 0) return 0;
    // On failure the message is shown and 0 returned, so PushButton1_Action emits no printed
    // signal.
    if (const auto reason = writeFileReplacing(path, pdf.data())) {
        tellNotWritten(tr("The printed report could not be written to"), path, *reason);
        return 0;
    }
    return pages;
}

void Window4::PushButton2_Action() {
    const QString path = askSavePath(this);
    // An empty path is the dialog's cancel.
    if (path.isEmpty()) return;
    // The same UTF-8 bytes are written whichever type the dialog had selected; the type only
    // settles the default extension.
    if (const auto reason = writeFileReplacing(path, text().toUtf8())) {
        tellNotWritten(tr("The report could not be saved to"), path, *reason);
        return;
    }
    // Emitted only once the whole file has been written.
    emit saved(path);
}

void Window4::tellNotWritten(const QString& what, const QString& path, const QString& reason) {
    QMessageBox::warning(
        this, windowTitle(),
        QStringLiteral("%1\n%2\n\n%3").arg(what, QDir::toNativeSeparators(path), reason));
}

void Window4::PushButton3_Action() {
    close();
}

Window4* showReport(const std::string& report) {
    Window4* window = SingleInstance<Window4>::instance();
    window->show();
    window->raise();
    window->activateWindow();
    // The text is replaced after showing, so edits made in an already open window are dropped
    // along with its undo history.
    window->setText(QString::fromStdString(report));
    return window;
}

QString askSavePathWithDialog(QWidget* parent) {
    const FileType& rtf = fileTypes().ApplicationRtf;
    const QString rtfExtension = QString::fromStdString(rtf.extension);
    // The extension carries its leading dot: ".rtf" gives the filter "(*.rtf)" and, through
    // mid(1), the default suffix "rtf".
    const QString rtfFilter =
        QStringLiteral("%1 (*%2)").arg(QString::fromStdString(rtf.name), rtfExtension);
    const QString textFilter = QStringLiteral("Plain text (*.txt)");

    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({rtfFilter, textFilter});
    dialog.selectNameFilter(rtfFilter);
    // A name typed without an extension gets the one of the chosen type.
    dialog.setDefaultSuffix(rtfExtension.mid(1));
    // The lambda holds the locals by reference; they outlive the dialog, which is declared after
    // them and is the connection's context.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& filter) {
        dialog.setDefaultSuffix(filter == textFilter ? QStringLiteral("txt") : rtfExtension.mid(1));
    });
    dialog.selectFile(QStringLiteral("Untitled") + rtfExtension);
    if (dialog.exec() != QDialog::Accepted) return {};
    // value(0) gives an empty string when nothing was selected, which the caller treats like a
    // cancel.
    return dialog.selectedFiles().value(0);
}

bool askPrinterWithDialog(QPrinter& printer, QWidget* parent) {
    // An accepted dialog has written the chosen settings into `printer`.
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace korvanel
