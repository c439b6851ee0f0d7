/*
 * Builds the motor-threshold dialog at fixed positions and uses it to ask for a run's seed
 * outputs. ask() stores the method, gives the buttons a fresh shared SeedRange that holds the
 * cancelled range, clears the field and runs the dialog modally. Each edit of the field enables
 * Enter and hides the hint only while typedThreshold() accepts the text. Enter writes the seeds
 * that seedsFromMotorThreshold() gives for the method and threshold, then accepts; Cancel writes
 * the cancelled range, then rejects.
 */
#include "input/window5.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "format/number_text.h"
#include "ui/accessible_texts.h"
#include "ui/fixed_layout.h"

namespace korvanel {
namespace {

constexpr int kWidth = 249;
constexpr int kHeight = 97;

// The typed motor threshold, when the field holds one.
std::optional<double> typedThreshold(const QLineEdit& field) {
    // Gives nothing when parseNumber() cannot read the text or isMotorThreshold() refuses the
    // number; the button state and the Enter action both use this one test.
    const std::optional<double> v = parseNumber(field.text().toStdString());
    if (!v || !isMotorThreshold(*v)) return std::nullopt;
    return v;
}

// Built from kLowestMotorThreshold and kHighestMotorThreshold, so changing the range there also
// changes the hint.
QString enterHint() {
    return QStringLiteral("Enter takes a number from %1 to %2.")
        .arg(QString::fromStdString(numberText(kLowestMotorThreshold)),
             QString::fromStdString(numberText(kHighestMotorThreshold)));
}

}  // namespace

Window5::Window5(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("Window5"));
    setWindowTitle(QStringLiteral("Motor Threshold"));
    setFixedSize(kWidth, kHeight);
    setModal(true);

    StaticText1 = new QLabel(this);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    StaticText1->setGeometry(20, 9, 212, 43);
    QFont bold = QApplication::font();
    bold.setBold(true);
    StaticText1->setFont(bold);
    StaticText1->setWordWrap(true);
    StaticText1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    StaticText1->setTextFormat(Qt::PlainText);
    StaticText1->setText(
        QStringLiteral("Type the motor threshold in percent of stimulator output:"));

    EditField1 = new QLineEdit(this);
    EditField1->setObjectName(QStringLiteral("EditField1"));
    EditField1->setGeometry(20, 60, 49, 22);

    PushButton1 = new QPushButton(QStringLiteral("Enter"), this);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton1->setGeometry(83, 60, 69, 20);
    PushButton1->setFont(pixelFont("Arial", 10));
    // As the default button, it is what Return in the field presses, but QDialog presses a default
    // button only while it is enabled, so Return with an unusable entry does nothing.
    PushButton1->setDefault(true);
    PushButton1->setEnabled(false);

    // Under the field, while "Enter" is off: why.
    StaticText2 = new QLabel(enterHint(), this);
    StaticText2->setObjectName(QStringLiteral("StaticText2"));
    StaticText2->setGeometry(20, 83, 212, 13);
    StaticText2->setFont(pixelFont("Arial", 10));
    StaticText2->setTextFormat(Qt::PlainText);

    PushButton2 = new QPushButton(QStringLiteral("Cancel"), this);
    PushButton2->setObjectName(QStringLiteral("PushButton2"));
    PushButton2->setGeometry(162, 60, 69, 20);
    PushButton2->setFont(pixelFont("Arial", 10));

    setTabOrder(EditField1, PushButton1);
    setTabOrder(PushButton1, PushButton2);

    connect(EditField1, &QLineEdit::textChanged, this, &Window5::EditField1_TextChange);
    connect(PushButton1, &QPushButton::clicked, this, &Window5::PushButton1_Action);
    connect(PushButton2, &QPushButton::clicked, this, &Window5::PushButton2_Action);

    describeControls(
        *this,
        {
            {"StaticText1", nullptr, "What to type in the field"},
            {"EditField1", "Motor threshold",
             "The subject's motor threshold, in percent of stimulator output"},
            {"PushButton1", nullptr,
             "Starts the run from the typed motor threshold; available once the field holds a "
             "stimulator output in percent"},
            {"StaticText2", nullptr, "Why Enter is not available"},
            {"PushButton2", nullptr,
             "Starts the run in the range from 20 to 80 percent of stimulator output instead"},
        });
}

SeedRange Window5::ask(int method) {
    method_ = method;
    // Shared with the buttons: a dialog that deletes itself on close is gone once exec()
    // returns, and the seeds must outlive it.
    const auto chosen = std::make_shared<SeedRange>(cancelledSeedRange());
    // Replaced on each call, so seeds written during an earlier ask() cannot carry into this one.
    chosen_ = chosen;
    // Clearing emits textChanged when the field held text, so the button and the hint are set
    // again for the empty field.
    EditField1->clear();
    EditField1->setFocus();
    exec();
    return *chosen;
}

void Window5::EditField1_TextChange() {
    const bool usable = typedThreshold(*EditField1).has_value();
    PushButton1->setEnabled(usable);
    StaticText2->setVisible(!usable);
}

void Window5::PushButton1_Action() {
    const std::optional<double> v = typedThreshold(*EditField1);
    // Checks the text again instead of trusting the button's state: this handler is public, and
    // with an unusable field it leaves the dialog open and the seeds untouched.
    if (!v) return;
    *chosen_ = seedsFromMotorThreshold(method_, *v);
    // exec() returns once done() runs, and ask() then reads the seeds written just above.
    done(QDialog::Accepted);
}

void Window5::PushButton2_Action() {
    *chosen_ = cancelledSeedRange();
    done(QDialog::Rejected);
}

// The two button handlers call done() directly and never pass through here; any other path that
// rejects the dialog ends here and is ignored.
void Window5::reject() {}

}  // namespace korvanel
