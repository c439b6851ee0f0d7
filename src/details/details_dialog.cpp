/*
 * Builds a modal form of a run's details from the kDetailFields table and reads them back. Each
 * field gets the control its kControls row asks for, named by its key so that field() can find it
 * again, with a label that carries the access key. details() reads every control back through
 * valueOf, trims each value and applies withinDetailLimits. Read-only mode turns every control
 * except notes into a read-only line and offers Close instead of OK and Cancel. describe() then
 * gives each named control its accessible description.
 */
#include "details/details_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <span>
#include <string_view>

#include "ui/accessible_texts.h"
#include "ui/qt_text.h"

namespace korvanel {
namespace {

// The control a detail is shown with while editing; in read-only mode every detail except notes
// becomes a line instead.
enum class Kind {
    text,    // one line of free text
    choice,  // one of the usual choices, or any typed text
    oneOf,   // one of a few choices (left or right, rest or active), or not given
    notes,   // several lines
};

// How the dialog shows each detail: the letter of its access key, the kind of control and,
// for a list, its choices.
struct DetailControl {
    const char* key;
    char accessKey;
    Kind kind;
    // Only the list kinds use `choices`; the others leave it empty.
    std::span<const char* const> choices = {};
};

// Each key in kDetailFields needs a row here, because controlOf dereferences what it finds without
// a check.
constexpr DetailControl kControls[] = {
    {"subject", 'S', Kind::text},
    {"session", 'e', Kind::text},
    {"muscle", 'm', Kind::choice, kMuscleChoices},
    {"muscle_state", 'u', Kind::oneOf, kMuscleStateChoices},
    {"hemisphere", 'H', Kind::oneOf, kHemisphereChoices},
    {"criterion", 'r', Kind::choice, kCriterionChoices},
    {"stimulator", 't', Kind::text},
    {"coil", 'i', Kind::text},
    {"operator", 'p', Kind::text},
    {"notes", 'N', Kind::notes},
};

constexpr const char* kNotGiven = "not given";
constexpr int kNotesLinesShown = 4;  // more scroll

const DetailControl& controlOf(const DetailField& detail) {
    return *std::find_if(std::begin(kControls), std::end(kControls), [&](const DetailControl& c) {
        return std::string_view(c.key) == detail.key;
    });
}

// "Target &muscle": the label with its access key marked.
QString labelWithAccessKey(const DetailField& detail, char accessKey) {
    QString label = QString::fromUtf8(detail.label);
    // The first occurrence of the letter gets the ampersand, matched case-sensitively: 'e' in
    // "Session" gives "S&ession". A letter the label lacks leaves the label without an access key.
    const qsizetype at = label.indexOf(QLatin1Char(accessKey));
    if (at >= 0) label.insert(at, QLatin1Char('&'));
    return label;
}

QComboBox* choiceBox(std::span<const char* const> choices, const std::string& value,
                     QWidget* parent) {
    auto* box = new QComboBox(parent);
    // The box is editable so any value can be typed; NoInsert keeps typed text out of the list.
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    for (const char* choice : choices)
        box->addItem(QString::fromUtf8(choice));
    // A value that is not one of the choices gives index −1, and setting the edit text afterwards
    // shows the value anyway.
    box->setCurrentIndex(box->findText(qText(value)));
    box->setEditText(qText(value));
    return box;
}

QComboBox* oneOfBox(std::span<const char* const> choices, const std::string& value,
                    QWidget* parent) {
    auto* box = new QComboBox(parent);
    // "not given" carries empty data, so choosing it reads back as an empty value.
    box->addItem(QString::fromLatin1(kNotGiven), QString());
    for (const char* choice : choices)
        box->addItem(QString::fromUtf8(choice), QString::fromUtf8(choice));
    // A value written by hand into the settings file is kept, not lost.
    if (box->findData(qText(value)) < 0) box->addItem(qText(value), qText(value));
    box->setCurrentIndex(box->findData(qText(value)));
    return box;
}

QString valueOf(const QWidget* control) {
    if (const auto* line = qobject_cast<const QLineEdit*>(control)) return line->text();
    if (const auto* notes = qobject_cast<const QPlainTextEdit*>(control))
        return notes->toPlainText();
    if (const auto* box = qobject_cast<const QComboBox*>(control))
        return box->isEditable() ? box->currentText() : box->currentData().toString();
    return {};
}

QPushButton* button(const char* name, const char* caption, QWidget* parent) {
    auto* control = new QPushButton(QString::fromLatin1(caption), parent);
    control->setObjectName(QString::fromLatin1(name));
    // Not auto-default, so Enter presses only the button made default later, not whichever button
    // has focus.
    control->setAutoDefault(false);
    return control;
}

}  // namespace

DetailsDialog::DetailsDialog(const RunDetails& details, bool readOnly, QWidget* parent)
    : QDialog(parent), readOnly_(readOnly) {
    setObjectName(QStringLiteral("DetailsDialog"));
    setWindowTitle(QStringLiteral("Subject and Session"));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    runNote = new QLabel(
        QStringLiteral("A run is under way: its details stay as they were at START. They can be "
                       "changed after Reset."),
        this);
    runNote->setObjectName(QStringLiteral("runNote"));
    runNote->setWordWrap(true);
    // The note is shown only in read-only mode.
    runNote->setVisible(readOnly);
    layout->addWidget(runNote);

    auto* form = new QFormLayout;
    layout->addLayout(form);
    for (const DetailField& detail : kDetailFields) {
        // `details.*detail.member` reads the value through the field's member pointer, so one loop
        // covers every detail.
        QWidget* control = buildField(detail, details.*detail.member);
        auto* label = new QLabel(labelWithAccessKey(detail, controlOf(detail).accessKey), this);
        label->setObjectName(QString::fromLatin1(detail.key) + QStringLiteral("Label"));
        label->setBuddy(control);
        control->setAccessibleName(QString::fromUtf8(detail.label));
        form->addRow(label, control);
        // The hint goes on its own unlabelled row, straight under the subject field.
        if (std::string_view(detail.key) == "subject") {
            subjectHint = new QLabel(
                QStringLiteral("An identifier such as S014, not the person's name."), this);
            subjectHint->setObjectName(QStringLiteral("subjectHint"));
            form->addRow(static_cast<QWidget*>(nullptr), subjectHint);
        }
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    layout->addLayout(buttons);
    if (readOnly) {
        closeButton = button("closeButton", "Close", this);
        closeButton->setDefault(true);
        buttons->addWidget(closeButton);
        // Close rejects, so a read-only dialog never ends as accepted.
        connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    } else {
        okButton = button("okButton", "OK", this);
        okButton->setDefault(true);
        cancelButton = button("cancelButton", "Cancel", this);
        buttons->addWidget(okButton);
        buttons->addWidget(cancelButton);
        connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
        connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    }
    describe();
    // Focus starts on the subject field, which field() finds by the object name buildField gave
    // it.
    field("subject")->setFocus();
}

QWidget* DetailsDialog::buildField(const DetailField& detail, const std::string& value) {
    QWidget* control = nullptr;
    const DetailControl& shown = controlOf(detail);
    if (shown.kind == Kind::notes) {
        auto* notes = new QPlainTextEdit(qText(value), this);
        // Tab moves focus on instead of typing a tab character.
        notes->setTabChangesFocus(true);
        notes->setReadOnly(readOnly_);
        const int margins =
            2 * (notes->frameWidth() + static_cast<int>(notes->document()->documentMargin()));
        // The height shows exactly four lines. With a line spacing of 17, a frame of 1 and a
        // margin of 4, it is 17 × 4 + 2 × (1 + 4) = 78.
        notes->setFixedHeight(notes->fontMetrics().lineSpacing() * kNotesLinesShown + margins);
        // A text area has no length limit of its own: what goes past it is cut off at once.
        const auto most = static_cast<qsizetype>(detail.maxCharacters);
        connect(notes, &QPlainTextEdit::textChanged, notes, [notes, most] {
            const QString text = notes->toPlainText();
            if (text.size() <= most) return;
            // Setting the shortened text fires textChanged again, and that call returns at once
            // because the text now fits; the cursor goes to the end, where typing went on.
            notes->setPlainText(text.left(most));
            notes->moveCursor(QTextCursor::End);
        });
        control = notes;
    } else if (readOnly_ || shown.kind == Kind::text) {
        // During a run every detail is a read-only line: it can be focused and read, not changed.
        auto* line = new QLineEdit(qText(value), this);
        line->setReadOnly(readOnly_);
        line->setMaxLength(static_cast<int>(detail.maxCharacters));
        control = line;
    } else if (shown.kind == Kind::oneOf) {
        control = oneOfBox(shown.choices, value, this);
    } else {
        auto* box = choiceBox(shown.choices, value, this);
        // The combo box itself does not limit typed length, so the limit is set on its line edit.
        box->lineEdit()->setMaxLength(static_cast<int>(detail.maxCharacters));
        control = box;
    }
    // The object name is the detail's key, and field(), details() and describe() all find controls
    // by it.
    control->setObjectName(QString::fromLatin1(detail.key));
    return control;
}

RunDetails DetailsDialog::details() const {
    RunDetails details;
    for (const DetailField& detail : kDetailFields)
        details.*detail.member = valueOf(field(detail.key)).trimmed().toStdString();
    return withinDetailLimits(details);
}

QWidget* DetailsDialog::field(std::string_view key) const {
    // Only direct children are searched; every control is created with the dialog as its parent.
    return findChild<QWidget*>(qText(key), Qt::FindDirectChildrenOnly);
}

void DetailsDialog::describe() {
    // The names here are the object names given above to the labels, the controls and the subject
    // hint.
    describeControls(
        *this,
        {
            {"subjectLabel", nullptr, "Names the subject field"},
            {"subject", nullptr,
             "The subject's identifier, such as S014: an identifier, never the person's name. "
             "It begins the name of the run's journal file"},
            {"subjectHint", nullptr, "Reminds that the subject is an identifier, not a name"},
            {"sessionLabel", nullptr, "Names the session field"},
            {"session", nullptr, "The session, such as a visit number or a date"},
            {"muscleLabel", nullptr, "Names the target muscle field"},
            {"muscle", nullptr,
             "The muscle whose responses are judged: FDI, APB, ADM, biceps, or any other typed"},
            {"muscle_stateLabel", nullptr, "Names the muscle state field"},
            {"muscle_state", nullptr,
             "Whether the target muscle was at rest or pre-activated while the threshold was "
             "sought: rest, active or not given"},
            {"hemisphereLabel", nullptr, "Names the hemisphere field"},
            {"hemisphere", nullptr, "The hemisphere stimulated: left, right or not given"},
            {"criterionLabel", nullptr, "Names the criterion field"},
            {"criterion", nullptr,
             "What counts as a response, such as an MEP of at least 50 microvolts peak to peak "
             "or a visible twitch, or any other typed"},
            {"stimulatorLabel", nullptr, "Names the stimulator field"},
            {"stimulator", nullptr, "The stimulator used"},
            {"coilLabel", nullptr, "Names the coil field"},
            {"coil", nullptr, "The coil used"},
            {"operatorLabel", nullptr, "Names the operator field"},
            {"operator", nullptr, "Who runs the session"},
            {"notesLabel", nullptr, "Names the notes field"},
            {"notes", nullptr, "Anything else to keep with the run, on as many lines as needed"},
        });
    // Only the buttons that exist in this mode are described, along with the run note when the
    // dialog is read-only.
    if (readOnly_) {
        describeControls(*this, {
                                    {"runNote", nullptr,
                                     "Says why the details are shown read-only during a run"},
                                    {"closeButton", nullptr, "Closes the dialog"},
                                });
    } else {
        describeControls(*this,
                         {
                             {"okButton", nullptr, "Keeps these details for the next runs"},
                             {"cancelButton", nullptr, "Closes the dialog without changing them"},
                         });
    }
}

}  // namespace korvanel
