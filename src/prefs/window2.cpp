/*
 * Builds the fixed-layout preferences dialog and keeps its controls in step with the PREFS file.
 * runModal reparents the dialog if needed and runs Event_Open to load the file, creating it once
 * from the controls if it is missing, then calls exec. OK saves and accepts, while Cancel only
 * rejects; outcome_ collects the result and is copied out when finished fires. The two chosen keys
 * are held in tempsuccesskey and tempfailkey rather than in any control, and currentValues reads
 * them together with the sliders, check boxes and radio buttons. Choosing a key and ticking an
 * all-keys box each refuse any combination that would make one response impossible to give.
 */
#include "prefs/window2.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>

#include <algorithm>
#include <array>
#include <tuple>
#include <vector>

#include "engine/methods.h"
#include "prefs/key_caption.h"
#include "prefs/prefs_file.h"
#include "prefs/window3.h"
#include "run/response_keys.h"
#include "ui/accessible_texts.h"
#include "ui/fixed_layout.h"
#include "ui/single_instance.h"

namespace korvanel {
namespace {

const char* const kBothAllKeysRefusal =
    "You cannot have both successes AND failures represented by all keys.";
const char* const kSameKeyRefusal =
    "You cannot have both successes AND failures represented by the same key.";

// Grey marks a key caption whose group has "all other keys" ticked; black marks one where it is
// not.
const QColor kGreyCaption(200, 200, 200);
const QColor kBlackCaption(0, 0, 0);

QFont times12() {
    return pixelFont("Times", 12, false);
}
QFont times12Bold() {
    return pixelFont("Times", 12, true);
}
QFont arial10Bold() {
    return pixelFont("Arial", 10, true);
}
QFont systemBold() {
    QFont font = QApplication::font();
    font.setBold(true);
    return font;
}

// Creates a control inside `container` (the window or one of its group boxes), placed by its
// position in the window.
template <class Control>
Control* placeNew(QWidget* container, const char* name, const QRect& geometry) {
    return place(new Control(container), name, geometry, container->window());
}

QPushButton* button(QWidget* container, const char* name, const char* caption, QRect r) {
    auto* b = placeNew<QPushButton>(container, name, r);
    b->setText(caption);
    b->setFont(times12());
    b->setAutoDefault(false);  // no default button: Return presses nothing
    b->setDefault(false);
    return b;
}

QSlider* volumeSlider(QWidget* window, const char* name, int top) {
    // setRange makes QSlider clamp values from the file to 0..100. A page step of 20 moves one
    // fifth of the range.
    auto* slider = placeNew<QSlider>(window, name, {29, top, 189, 16});
    slider->setOrientation(Qt::Horizontal);
    slider->setRange(0, 100);
    slider->setSingleStep(1);
    slider->setPageStep(20);
    return slider;
}

QGroupBox* groupBox(QWidget* window, const char* name, const char* title, QRect r) {
    auto* box = placeNew<QGroupBox>(window, name, r);
    box->setTitle(title);
    box->setFont(times12Bold());
    return box;
}

QCheckBox* allKeysBox(QWidget* container, const char* name, int top) {
    auto* box = placeNew<QCheckBox>(container, name, {289, top, 228, 19});
    box->setText("OR use all other keys");
    box->setFont(times12());
    return box;
}

QLabel* keyCaptionLabel(QWidget* container, const char* name, int top) {
    auto* label = placeNew<QLabel>(container, name, {294, top, 212, 20});
    label->setFont(systemBold());
    return label;
}

WrappingRadioButton* methodButton(QWidget* container, const char* name, int method, int top,
                                  int height) {
    auto* radio = placeNew<WrappingRadioButton>(container, name, {29, top, 226, height});
    radio->setText(QString::fromStdString(methodCaption(method)));
    radio->setFont(arial10Bold());
    return radio;
}

// The method buttons in the dialog's fixed layout, in method order: member, name, top and
// height inside the group box.
struct MethodButtonPlace {
    // Pointer to the Window2 member that receives the created button, so that the constructor and
    // methodButtons() read one shared table.
    WrappingRadioButton* Window2::*member;
    const char* name;
    int top;
    int height;
};
const std::array kMethodButtonPlaces = {
    MethodButtonPlace{&Window2::RadioButton1, "RadioButton1", 29, 34},
    MethodButtonPlace{&Window2::RadioButton2, "RadioButton2", 64, 34},
    MethodButtonPlace{&Window2::RadioButton3, "RadioButton3", 98, 32},
    MethodButtonPlace{&Window2::RadioButton4, "RadioButton4", 130, 30},
};
// Keeps the table the same size as MethodButtons, so methodButtons() fills every slot.
static_assert(std::tuple_size_v<decltype(kMethodButtonPlaces)> == kMethodCount,
              "one radio button per method");

void setCaptionColour(QLabel* label, const QColor& colour) {
    // Changes only the text colour in a copy of the label's palette, so its other colours stay as
    // they were.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

}  // namespace

Window2::Window2(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle("Preferences");
    setFixedSize(550, 343);
    setModal(true);

    PushButton1 = button(this, "PushButton1", "Reset Defaults", QRect(246, 304, 125, 20));
    Slider1 = volumeSlider(this, "Slider1", 198);
    // The three slider labels name the volumes as the main window does.
    StaticText4 = placeNew<QLabel>(this, "StaticText4", {29, 180, 100, 20});
    StaticText4->setText("Voice Volume");

    GroupBox3 = groupBox(this, "GroupBox3",
                         "Select key to indicate success (MEP):", QRect(278, 13, 255, 131));
    PushButton2 =
        button(GroupBox3, "PushButton2", "Click here to select a key", QRect(289, 43, 228, 22));
    CheckBox1 = allKeysBox(GroupBox3, "CheckBox1", 74);
    StaticText5 = keyCaptionLabel(GroupBox3, "StaticText5", 110);

    GroupBox4 = groupBox(this, "GroupBox4", "Select key to indicate failure (no MEP)",
                         QRect(278, 161, 255, 131));
    PushButton3 =
        button(GroupBox4, "PushButton3", "Click here to select a key", QRect(289, 191, 228, 22));
    CheckBox2 = allKeysBox(GroupBox4, "CheckBox2", 222);
    StaticText6 = keyCaptionLabel(GroupBox4, "StaticText6", 260);

    PushButton4 = button(this, "PushButton4", "OK", QRect(464, 304, 69, 20));
    PushButton5 = button(this, "PushButton5", "Cancel", QRect(383, 304, 69, 20));
    Slider2 = volumeSlider(this, "Slider2", 238);
    StaticText7 = placeNew<QLabel>(this, "StaticText7", {29, 220, 100, 20});
    StaticText7->setText("Bell Volume");
    Slider3 = volumeSlider(this, "Slider3", 276);
    StaticText8 = placeNew<QLabel>(this, "StaticText8", {29, 258, 100, 20});
    StaticText8->setText("Click Volume");

    GroupBox2 = groupBox(this, "GroupBox2", "Default PEST Procedure", QRect(20, 12, 240, 164));
    // Button i gets the caption of kMethods[i].number, so this table and kMethods must list the
    // methods in the same order.
    for (std::size_t i = 0; i < kMethodButtonPlaces.size(); ++i) {
        const MethodButtonPlace& spot = kMethodButtonPlaces[i];
        this->*spot.member =
            methodButton(GroupBox2, spot.name, kMethods[i].number, spot.top, spot.height);
    }

    // The keyboard order: window level, and inside each group box in its own order.
    std::vector<QWidget*> focusOrder = {PushButton1, Slider1,   PushButton2, CheckBox1,
                                        PushButton3, CheckBox2, PushButton4, PushButton5,
                                        Slider2,     Slider3};
    // The four method buttons come last in the keyboard order, after the window-level controls.
    const MethodButtons methods = methodButtons();
    focusOrder.insert(focusOrder.end(), methods.begin(), methods.end());
    // Each call links one widget to the next, building a single chain through all fourteen
    // controls.
    for (std::size_t i = 1; i < std::size(focusOrder); ++i) {
        QWidget::setTabOrder(focusOrder[i - 1], focusOrder[i]);
    }

    // A freshly opened dialog shows the values of a new file.
    const PrefsValues fresh = newFilePrefs();
    Slider1->setValue(fresh.voiceVolume);
    Slider2->setValue(fresh.bellVolume);
    Slider3->setValue(fresh.clickVolume);
    setSelectedMethod(methodButtons(), selectedMethod(fresh));

    connect(PushButton1, &QPushButton::clicked, this, &Window2::PushButton1_Action);
    connect(PushButton2, &QPushButton::clicked, this, &Window2::PushButton2_Action);
    connect(PushButton3, &QPushButton::clicked, this, &Window2::PushButton3_Action);
    connect(PushButton4, &QPushButton::clicked, this, &Window2::PushButton4_Action);
    connect(PushButton5, &QPushButton::clicked, this, &Window2::PushButton5_Action);
    connect(CheckBox1, &QCheckBox::toggled, this, &Window2::CheckBox1_Action);
    connect(CheckBox2, &QCheckBox::toggled, this, &Window2::CheckBox2_Action);

    // What each control is for, for assistive technology. The two key buttons and the two
    // all-keys boxes show the same captions, so their descriptions tell the groups apart; the
    // key captions are named by their own text, so they announce the key as it changes.
    describeControls(
        *this,
        {
            {"GroupBox2", nullptr, "Method selected in the main window when Korvanel starts"},
            {"RadioButton1", nullptr, "Default method 1"},
            {"RadioButton2", nullptr, "Default method 2"},
            {"RadioButton3", nullptr, "Default method 3"},
            {"RadioButton4", nullptr, "Default method 4"},
            {"StaticText4", nullptr, "Caption of the default voice volume"},
            {"Slider1", "Voice volume", "Default voice volume, kept in the preferences"},
            {"StaticText7", nullptr, "Caption of the default bell volume"},
            {"Slider2", "Bell volume", "Default volume of the bell at each stage of the run"},
            {"StaticText8", nullptr, "Caption of the default click volume"},
            {"Slider3", "Click volume", "Default volume of the click of each answer"},
            {"GroupBox3", nullptr, "The key that records a success"},
            {"PushButton2", nullptr, "Chooses the success key: press it in the dialog that opens"},
            {"CheckBox1", nullptr,
             "Success key: every key other than the failure key counts as a success too"},
            {"StaticText5", nullptr, "Success key"},
            {"GroupBox4", nullptr, "The key that records a failure"},
            {"PushButton3", nullptr, "Chooses the failure key: press it in the dialog that opens"},
            {"CheckBox2", nullptr,
             "Failure key: every key other than the success key counts as a failure too"},
            {"StaticText6", nullptr, "Failure key"},
            {"PushButton1", nullptr,
             "Puts back the values of a new preferences file; nothing is saved until OK"},
            {"PushButton5", nullptr, "Closes the preferences without saving"},
            {"PushButton4", nullptr, "Saves the preferences and closes"},
        });
}

Window2::Outcome Window2::runModal(QWidget* parent) {
    Window2* dialog = SingleInstance<Window2>::instance();
    // Passing the current window flags to setParent keeps the title-bar hints set in the
    // constructor.
    if (parent && dialog->parentWidget() != parent)
        dialog->setParent(parent, dialog->windowFlags());
    Outcome outcome;
    // The dialog deletes itself as it closes; take its outcome on the way out.
    connect(dialog, &QDialog::finished, dialog, [&outcome, dialog] { outcome = dialog->outcome_; });
    // Loading happens before exec, so the controls already show the file's values when the dialog
    // appears.
    dialog->Event_Open();
    dialog->exec();
    return outcome;
}

void Window2::showPrefsMessage(QWidget* parent, const std::string& message) {
    QMessageBox box(QMessageBox::Warning, "Preferences", QString::fromStdString(message),
                    QMessageBox::Ok, parent);
    box.exec();
}

void Window2::Event_Open() {
    const PrefsValues fresh = newFilePrefs();
    // The keys are set first because a missing file is created from currentValues(), which reads
    // them. A file that is not ours also leaves these keys in place.
    tempsuccesskey = fresh.successKey;
    tempfailkey = fresh.failKey;
    loadprefsfromfile();
}

void Window2::loadprefsfromfile() {
    loadFromFile(true);
}

// mayCreate limits the recursion to one create-and-reread: the reread passes false, so a file that
// is missing again is left alone.
void Window2::loadFromFile(bool mayCreate) {
    const PrefsLoad load = loadPrefs(prefsFilePath());
    switch (load.status) {
        case PrefsLoad::Status::missing:
            // One attempt to create it; if that fails the operator has been told why.
            if (mayCreate && saveprefs()) loadFromFile(false);
            break;
        case PrefsLoad::Status::failed: tellProblem(load.message); break;
        // Not our file: the controls keep what they show, and nothing is written.
        case PrefsLoad::Status::noSignature: break;
        case PrefsLoad::Status::read: applyValues(load.values); break;
    }
}

bool Window2::saveprefs() {
    const std::optional<std::string> failure = savePrefs(prefsFilePath(), currentValues());
    if (failure) tellProblem(*failure);
    // Returns true when saved; on failure the operator has already been told, through tellProblem.
    return !failure;
}

void Window2::applyValues(const PrefsValues& values) {
    Slider1->setValue(values.voiceVolume);
    Slider2->setValue(values.bellVolume);
    Slider3->setValue(values.clickVolume);
    tempsuccesskey = values.successKey;
    // Each caption is set from the key just stored, so the label and the variable agree.
    StaticText5->setText(QString::fromStdString(keyCaption(tempsuccesskey)));
    tempfailkey = values.failKey;
    StaticText6->setText(QString::fromStdString(keyCaption(tempfailkey)));
    CheckBox1->setChecked(values.successAll);  // each change runs its box's handler
    // A box whose state changes while the other box is ticked is refused and unticked. For
    // example, a file with both flags set, read into a dialog with neither ticked, ends with only
    // CheckBox1 ticked.
    CheckBox2->setChecked(values.failAll);
    setSelectedMethod(methodButtons(), selectedMethod(values));
}

PrefsValues Window2::currentValues() const {
    PrefsValues values;
    values.voiceVolume = Slider1->value();
    values.bellVolume = Slider2->value();
    values.clickVolume = Slider3->value();
    values.successKey = tempsuccesskey;
    values.failKey = tempfailkey;
    values.successAll = CheckBox1->isChecked();
    values.failAll = CheckBox2->isChecked();
    const MethodButtons buttons = methodButtons();
    // The flags copy the buttons as they stand, so after setSelectedMethod(kNoMethod) all four are
    // false.
    for (std::size_t i = 0; i < buttons.size(); ++i)
        values.methodFlags[i] = buttons[i]->isChecked();
    return values;
}

void Window2::PushButton1_Action() {
    const PrefsValues fresh = newFilePrefs();
    Slider1->setValue(fresh.voiceVolume);
    Slider2->setValue(fresh.bellVolume);
    Slider3->setValue(fresh.clickVolume);
    StaticText5->setText(QString::fromStdString(resetKeyCaption(fresh.successKey)));
    StaticText6->setText(QString::fromStdString(resetKeyCaption(fresh.failKey)));
    tempsuccesskey = fresh.successKey;
    tempfailkey = fresh.failKey;
    setSelectedMethod(methodButtons(), selectedMethod(fresh));
    // Setting the boxes last runs the handler of any box that changes. Unticking cannot be
    // refused, and the handler turns that group's caption black.
    CheckBox1->setChecked(fresh.successAll);
    CheckBox2->setChecked(fresh.failAll);
}

void Window2::PushButton2_Action() {
    // The success key is chosen against the current failure key; PushButton3 does the reverse.
    chooseKey(tempsuccesskey, tempfailkey, StaticText5);
}

void Window2::PushButton3_Action() {
    chooseKey(tempfailkey, tempsuccesskey, StaticText6);
}

// A key that already stands for the other response is refused and not taken: with one key for
// both, one of the two responses could never be given.
void Window2::chooseKey(int& key, int otherKey, QLabel* caption) {
    const std::optional<int> captured = Window3::capture(this);
    if (!captured) return;  // closed without a key: the key stays as it was
    // The captured key is checked through sameResponseKey against the other response's key before
    // anything is stored.
    if (sameResponseKey(*captured, otherKey)) {
        refuse(kSameKeyRefusal);
        return;
    }
    // key refers to tempsuccesskey or tempfailkey, whichever the calling button passed;
    // selectedkey also keeps the last accepted capture.
    selectedkey = *captured;
    key = selectedkey;
    caption->setText(QString::fromStdString(keyCaption(key)));
}

void Window2::PushButton4_Action() {
    // A failed save still closes the dialog with accept(). The values shown are handed out in
    // outcome_.unsavedValues instead of saved being set.
    if (saveprefs()) {
        outcome_.saved = true;
    } else {
        outcome_.unsavedValues = currentValues();
    }
    accept();
}

void Window2::PushButton5_Action() {
    // Cancel sets nothing in outcome_ and writes nothing to the file.
    reject();
}

void Window2::CheckBox1_Action() {
    refuseBothAllKeys(CheckBox1, CheckBox2, StaticText5);
}

void Window2::CheckBox2_Action() {
    refuseBothAllKeys(CheckBox2, CheckBox1, StaticText6);
}

void Window2::refuseBothAllKeys(QCheckBox* box, const QCheckBox* other, QLabel* caption) {
    // Example: CheckBox2 is ticked and the operator ticks CheckBox1. The refusal shows, then
    // CheckBox1 is unticked, which runs this handler again and paints StaticText5 black. The outer
    // call then paints it black as well.
    if (box->isChecked() && other->isChecked()) {
        refuse(kBothAllKeysRefusal);
        box->setChecked(false);  // itself a change: runs this handler again
    }
    // A ticked box greys its key caption, because then every key other than the opposite key
    // counts for this response.
    setCaptionColour(caption, box->isChecked() ? kGreyCaption : kBlackCaption);
}

// A plain message with OK that waits until it is dismissed.
void Window2::refuse(const char* message) {
    // exec blocks until OK is pressed; the message is parented to this dialog.
    QMessageBox refusal(QMessageBox::NoIcon, QString(), message, QMessageBox::Ok, this);
    refusal.exec();
}

// One message per cause: a failure the operator has already been shown in this dialog (a new
// file that could not be created as it opened, then the same save on "OK") is not shown again.
void Window2::tellProblem(const std::string& message) {
    std::vector<std::string>& shown = outcome_.shownMessages;
    // Messages are matched by their full text, so the same path with the same reason counts as the
    // same cause.
    if (std::find(shown.begin(), shown.end(), message) != shown.end()) return;
    showPrefsMessage(this, message);
    shown.push_back(message);
}

MethodButtons Window2::methodButtons() const {
    // The buttons are read through the same member table the constructor filled, so the array is
    // in method order.
    MethodButtons buttons{};
    for (std::size_t i = 0; i < kMethodButtonPlaces.size(); ++i)
        buttons[i] = this->*kMethodButtonPlaces[i].member;
    return buttons;
}

void Window2::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();  // not a cancel: only the Cancel button closes without saving
        return;
    }
    // Every other key goes on to QDialog's own handling.
    QDialog::keyPressEvent(event);
}

}  // namespace korvanel
