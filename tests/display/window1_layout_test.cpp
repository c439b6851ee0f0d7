/*
 * Checks the main window as it opens: each layout control's place, caption, font, visibility and
 * enabled state, then the window's flags, background, menu bar and centring, the settings of
 * particular controls, the three percentage popups, the tab order and the state left by opening.
 * It also checks that the added controls draw only on plain white background and that each entry
 * of kMethods has its radio button. Every test function gets a fresh window from
 * MainWindowFixture, with PREFS holding the opening values. The file is read only when Timer5
 * fires, so the title and the added run line appear a moment after the window opens.
 */
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QtTest>

#include "display/canvas.h"
#include "display/text_area.h"
#include "display/window1.h"
#include "engine/methods.h"
#include "support/widget_test.h"
#include "window1_driver.h"

namespace korvanel {

namespace {

// What a control shows as its caption or initial text.
QString captionOf(const QWidget* control) {
    // The casts are tried in this order and the first match wins, so radio and push buttons both
    // report their text through QAbstractButton. A control of none of these types gives an empty
    // string.
    if (auto* label = qobject_cast<const QLabel*>(control)) return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text();
    if (auto* field = qobject_cast<const QLineEdit*>(control)) return field->text();
    if (auto* area = qobject_cast<const TextArea*>(control)) return area->text();
    if (auto* popup = qobject_cast<const QComboBox*>(control)) return popup->currentText();
    // A slider's caption is its value as a number, so the row for Slider3 compares against "85".
    if (auto* slider = qobject_cast<const QSlider*>(control))
        return QString::number(slider->value());
    return QString();
}

}  // namespace

class Window1LayoutTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void controls_data();
    void controls();
    void windowProperties();
    void controlSettings();
    void popupsListZeroToTwoHundredPercent();
    void tabOrderFollowsTheRows();
    void openHandlerLeavesBufferKeysAndTimer();
    void additionsLeaveTheLayoutAsItIs();
    void everyMethodHasItsButtonInTheMethodGroup();

private:
    testing_support::MainWindowFixture fixture_;
};

// Tests that depend on the timer being left to run are openHandlerLeavesBufferKeysAndTimer, which
// expects Timer5 active, and windowProperties and additionsLeaveTheLayoutAsItIs, which wait for
// what the file reading fills in.
void Window1LayoutTest::init() {
    // The preferences timer is part of the layout: it is left to run.
    QVERIFY(
        fixture_.setUp(testing_support::prefsReadByTimer(testing_support::kOpeningValuesPrefs)));
}

// The window is destroyed before the widget fixture tears down the working folder.
void Window1LayoutTest::cleanup() {
    fixture_.tearDown();
}

// One row per control of the layout: family "system" is the platform's interface font, size 0
// its standard size; other sizes are pixels.
void Window1LayoutTest::controls_data() {
    // The columns are read back by name in controls(), in this order.
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("underline");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("enabled");

    const QString system = QStringLiteral("system");
    const QString times = QStringLiteral("Times");
    const QString arial = QStringLiteral("Arial");
    // The lambda returns the row so that the values can be chained with <<. The row's name is also
    // the objectName that controls() looks the widget up by.
    auto row = [](const char* name) -> QTestData& { return QTest::newRow(name); };

    // For example, START should sit at x 445, y 198, be 118 by 48 pixels, and use bold Times at 16
    // pixels.
    row("PushButton1") << QRect(445, 198, 118, 48) << "START" << times << 16 << true << false
                       << true << true;
    row("Canvas1") << QRect(15, 13, 378, 198) << "" << system << 0 << false << false << true
                   << true;
    row("EditField2") << QRect(15, 243, 378, 260) << "" << system << 0 << false << false << true
                      << true;
    // StaticText4 keeps the platform's family but is checked at 80 pixels. A nonzero size is
    // always compared as a pixel size, whatever the family.
    row("StaticText4") << QRect(549, 465, 178, 117) << "XX" << system << 80 << false << false
                       << true << true;
    row("StaticText5") << QRect(424, 430, 337, 23) << "--" << system << 0 << true << false << true
                       << true;
    row("StaticText6") << QRect(405, 396, 375, 22) << "--" << system << 0 << false << false << true
                       << true;
    row("PushButton2") << QRect(662, 239, 82, 20) << "Quit" << times << 12 << false << false << true
                       << true;
    row("EditField5") << QRect(15, 223, 378, 23) << "" << system << 0 << false << false << true
                      << true;
    row("PopupMenu1") << QRect(420, 294, 90, 20) << "80%" << times << 14 << false << false << true
                      << true;
    row("PopupMenu2") << QRect(420, 326, 90, 20) << "100%" << times << 14 << false << false << true
                      << true;
    row("PopupMenu3") << QRect(420, 358, 90, 20) << "120%" << times << 14 << false << false << true
                      << true;
    row("StaticText7") << QRect(549, 293, 50, 21) << "XX" << system << 0 << true << false << true
                       << true;
    row("StaticText8") << QRect(549, 325, 50, 21) << "XX" << system << 0 << true << false << true
                       << true;
    row("StaticText9") << QRect(549, 357, 50, 21) << "XX" << system << 0 << true << false << true
                       << true;
    // The three small fields at x 790 are both hidden and disabled, which is why the tab-order
    // test leaves them out.
    row("EditField8") << QRect(790, 32, 34, 20) << "" << system << 0 << false << false << false
                      << false;
    row("EditField9") << QRect(790, 87, 34, 20) << "" << system << 0 << false << false << false
                      << false;
    row("EditField10") << QRect(790, 55, 34, 20) << "" << system << 0 << false << false << false
                       << false;
    row("StaticText1") << QRect(15, 509, 373, 38) << "MT Estimate" << system << 0 << true << false
                       << true << true;
    row("StaticText2") << QRect(14, 544, 373, 38) << "Confidence Interval" << system << 0 << true
                       << false << true << true;
    row("StaticText3") << QRect(611, 295, 120, 20) << "CI" << system << 0 << false << false << true
                       << true;
    row("StaticText23") << QRect(611, 327, 120, 20) << "CI" << system << 0 << false << false << true
                        << true;
    row("StaticText24") << QRect(611, 359, 120, 20) << "CI" << system << 0 << false << false << true
                        << true;
    row("PushButton6") << QRect(570, 236, 80, 20) << "Prefs" << times << 12 << false << false
                       << true << true;
    row("PushButton3") << QRect(572, 207, 80, 20) << "Reset" << times << 12 << false << false
                       << true << true;
    row("PushButton4") << QRect(664, 207, 80, 20) << "Print/Save" << times << 12 << false << false
                       << true << true;
    row("Slider3") << QRect(571, 175, 173, 16) << "85" << system << 0 << false << false << true
                   << true;
    row("StaticText12") << QRect(466, 171, 100, 20) << "Click Volume" << system << 0 << false
                        << false << true << true;
    row("Slider2") << QRect(571, 154, 173, 16) << "85" << system << 0 << false << false << true
                   << true;
    row("StaticText11") << QRect(466, 151, 100, 20) << "Bell Volume" << system << 0 << false
                        << false << true << true;
    // Slider1 is shown but disabled at 0, so it takes no part in the focus chain either.
    row("Slider1") << QRect(571, 134, 173, 16) << "0" << system << 0 << false << false << true
                   << false;
    row("StaticText10") << QRect(466, 130, 100, 20) << "Voice Volume" << system << 0 << false
                        << false << true << true;
    row("RadioButton4") << QRect(445, 103, 327, 23) << "Confirmation of a good threshold estimate"
                        << arial << 10 << true << false << true << true;
    row("RadioButton3") << QRect(445, 85, 327, 20) << "Refinement of a raw threshold estimate"
                        << arial << 10 << true << false << true << true;
    row("RadioButton2") << QRect(445, 66, 362, 20)
                        << "Threshold estimation in the range from 20% to 80% stimulator output"
                        << arial << 10 << true << false << true << true;
    row("RadioButton1") << QRect(445, 46, 327, 20)
                        << "Threshold estimation without a priori information" << arial << 10
                        << true << false << true << true;
    row("StaticText20") << QRect(445, 28, 178, 20) << "Method" << system << 0 << false << true
                        << true << true;
}

void Window1LayoutTest::controls() {
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    QFETCH(QString, family);
    QFETCH(int, size);
    QFETCH(bool, bold);
    QFETCH(bool, underline);
    QFETCH(bool, visible);
    QFETCH(bool, enabled);

    const QString name = QString::fromLatin1(QTest::currentDataTag());
    // findChild searches all descendants, so the check on the next line is what requires each
    // control to be a direct child of the central widget.
    auto* control = fixture_.window().centralWidget()->findChild<QWidget*>(name);
    QVERIFY2(control, qPrintable(name));
    QCOMPARE(control->parentWidget(), fixture_.window().centralWidget());
    QCOMPARE(control->geometry(), geometry);
    QCOMPARE(captionOf(control), caption);
    const QFont font = control->font();
    const QFont standard = QApplication::font();
    // For "system" the family must equal the application font's. The point size is compared only
    // when size is 0, because a control set in pixels has no point size to match.
    if (family == QStringLiteral("system")) {
        QCOMPARE(font.family(), standard.family());
        if (size == 0) QCOMPARE(font.pointSizeF(), standard.pointSizeF());
    } else {
        QCOMPARE(font.family(), family);
    }
    if (size != 0) QCOMPARE(font.pixelSize(), size);
    QCOMPARE(font.bold(), bold);
    QCOMPARE(font.underline(), underline);
    // isHidden reports the control's own hidden flag, independent of whether its ancestors are
    // shown.
    QCOMPARE(!control->isHidden(), visible);
    QCOMPARE(control->isEnabled(), enabled);
}

void Window1LayoutTest::windowProperties() {
    Window1& w = fixture_.window();
    QCOMPARE(w.objectName(), QStringLiteral("Window1"));
    // The specified title, then whose run it is (once the settings are read, right after the
    // window's first paint).
    QVERIFY(w.windowTitle().startsWith(QStringLiteral("Adaptive PEST Procedure ")));
    // QTRY_COMPARE keeps polling, up to its default five seconds, which covers the one-second
    // Timer5 after which the settings are read.
    QTRY_COMPARE(w.windowTitle(), QStringLiteral("Adaptive PEST Procedure — no subject"));
    QCOMPARE(w.centralWidget()->size(), QSize(833, 612));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    QCOMPARE(w.minimumSize(), w.maximumSize());
    QVERIFY(!w.isModal());

    const Qt::WindowFlags flags = w.windowFlags();
    QVERIFY(flags.testFlag(Qt::Window));
    // CustomizeWindowHint with only the title hint set leaves the title bar without close,
    // minimise, maximise or full-screen buttons.
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowFullscreenButtonHint));

    const QPalette content = w.centralWidget()->palette();
    QVERIFY(w.centralWidget()->autoFillBackground());
    QCOMPARE(content.color(QPalette::Window), QColor(255, 255, 255));

    QMenuBar* bar = w.menuBar();
    QCOMPARE(bar->objectName(), QStringLiteral("MenuBar1"));
    QVERIFY(bar->isVisible());
    // Both geometries are in window coordinates, so this checks that the menu bar lies entirely
    // above the content area.
    QVERIFY(bar->geometry().bottom() < w.centralWidget()->geometry().top());

    // A Manhattan distance of at most 10 pixels allows for the frame, for example an offset of 4
    // by 6.
    const QPoint screenCentre = w.screen()->availableGeometry().center();
    // Centred up to the width of the window frame, which is only known once it is shown.
    QVERIFY2((w.geometry().center() - screenCentre).manhattanLength() <= 10,
             "the window opens centred on the screen");
}

void Window1LayoutTest::controlSettings() {
    Window1& w = fixture_.window();
    QVERIFY(w.PushButton1->isDefault());
    QCOMPARE(w.Canvas1->focusPolicy(), Qt::NoFocus);

    QVERIFY(w.EditField2->isReadOnly());
    QCOMPARE(w.EditField2->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(w.EditField2->palette().color(QPalette::Base), QColor(255, 255, 255));
    QVERIFY(w.EditField5->isReadOnly());
    QCOMPARE(w.EditField5->palette().color(QPalette::Base), QColor(255, 255, 255));
    // These fields stay editable even though their rows show them hidden and disabled.
    for (const QLineEdit* hidden : {w.EditField8, w.EditField9, w.EditField10}) {
        QVERIFY(!hidden->isReadOnly());
    }

    QVERIFY(w.StaticText4->alignment().testFlag(Qt::AlignHCenter));
    // The layout's labels are black; an addition may have a colour of its own.
    for (QLabel* label : w.centralWidget()->findChildren<QLabel*>()) {
        // Added controls are skipped, since only the layout's own labels must be black.
        if (w.addedControls().contains(label)) continue;
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    }

    for (const QSlider* slider : {w.Slider1, w.Slider2, w.Slider3}) {
        QCOMPARE(slider->minimum(), 0);
        QCOMPARE(slider->maximum(), 100);
        QCOMPARE(slider->singleStep(), 1);
        QCOMPARE(slider->pageStep(), 20);
    }

    // Counting the checked buttons, rather than testing each one, also catches two methods
    // selected at once. The opening-values PREFS select method 2.
    int selected = 0;
    for (const QRadioButton* radio :
         {w.RadioButton1, w.RadioButton2, w.RadioButton3, w.RadioButton4}) {
        selected += radio->isChecked() ? 1 : 0;
    }
    QCOMPARE(selected, 1);
    QVERIFY(w.RadioButton2->isChecked());
    QCOMPARE(w.selectedMethod(), 2);
}

void Window1LayoutTest::popupsListZeroToTwoHundredPercent() {
    struct Row {
        const QComboBox* popup;
        int initial;
    };
    for (const Row& row :
         {Row{fixture_.window().PopupMenu1, 80}, Row{fixture_.window().PopupMenu2, 100},
          Row{fixture_.window().PopupMenu3, 120}}) {
        // 201 items cover 0% to 200%, so an item's index equals its percentage. The initial index
        // 80 is therefore the "80%" caption in PopupMenu1's row.
        QCOMPARE(row.popup->count(), 201);
        for (int i = 0; i <= 200; ++i) {
            QCOMPARE(row.popup->itemText(i), QString::number(i) + QLatin1Char('%'));
        }
        QCOMPARE(row.popup->currentIndex(), row.initial);
    }
}

void Window1LayoutTest::tabOrderFollowsTheRows() {
    Window1& w = fixture_.window();
    const QList<QWidget*> expected = {
        w.PushButton1,  w.EditField2,   w.PushButton2,  w.EditField5,  w.PopupMenu1, w.PopupMenu2,
        w.PopupMenu3,   w.PushButton6,  w.PushButton3,  w.PushButton4, w.Slider3,    w.Slider2,
        w.RadioButton4, w.RadioButton3, w.RadioButton2, w.RadioButton1};
    // The focusable controls from START on, in the focus chain, skipping what cannot take focus
    // (the canvas, labels, hidden fields, the disabled slider).
    QList<QWidget*> chain;
    // The walk starts at START and follows nextInFocusChain until it comes back to START. The
    // limit of 40 entries stops it if the chain never returns there.
    QWidget* next = w.PushButton1;
    do {
        // The filter keeps only direct children that take tab focus and are enabled and not
        // hidden. This drops the canvas, the labels, EditField8 to EditField10 and Slider1.
        if (next->focusPolicy() & Qt::TabFocus && next->isEnabled() && !next->isHidden() &&
            next->parentWidget() == w.centralWidget()) {
            chain.append(next);
        }
        next = next->nextInFocusChain();
    } while (next != w.PushButton1 && chain.size() < 40);
    QCOMPARE(chain, expected);
}

void Window1LayoutTest::openHandlerLeavesBufferKeysAndTimer() {
    Window1& w = fixture_.window();
    // This is the 550 by 387 splash buffer size that showsSplash also expects, at 32 bits per
    // pixel.
    QCOMPARE(w.pictureBuffer().size(), QSize(550, 387));
    QCOMPARE(w.pictureBuffer().depth(), 32);
    // Key codes 49 and 48 are the characters '1' and '0', the keys the opening-values PREFS hold.
    QCOMPARE(w.runSession().keys.successkey, 49);
    QCOMPARE(w.runSession().keys.failkey, 48);
    QVERIFY(!w.runSession().keys.successall);
    QVERIFY(!w.runSession().keys.failall);
    QCOMPARE(w.runSession().run().stepnum, 0);
    QCOMPARE(w.runSession().run().mysetting, 50.0);
    // No START has run yet, so both motor-threshold seeds are still zero.
    QCOMPARE(w.motorThresholdSeeds().lower, 0.0);
    QCOMPARE(w.motorThresholdSeeds().upper, 0.0);
    QVERIFY(QString::fromStdString(w.runSession().mydate()).isEmpty());
    QVERIFY(QString::fromStdString(w.runSession().mytime()).isEmpty());
    QCOMPARE(w.Timer5->objectName(), QStringLiteral("Timer5"));
    // Because init left Timer5 running, it is still pending here as a one-second single shot.
    QVERIFY(w.Timer5->isActive());
    QVERIFY(w.Timer5->isSingleShot());
    QCOMPARE(w.Timer5->interval(), 1000);
}

// What is added to the window (whose run it is) is drawn where the layout draws nothing: with
// and without the additions, every pixel outside them is the same, and where they stand the
// window without them is its plain white background. No addition takes keyboard focus.
void Window1LayoutTest::additionsLeaveTheLayoutAsItIs() {
    Window1& w = fixture_.window();
    // Waiting until the run line has text makes the first grab include what the additions show.
    QTRY_VERIFY(!w.WhoseRunLine->text().isEmpty());
    QWidget* content = w.centralWidget();
    const QList<QWidget*> added = w.addedControls();
    QVERIFY(added.contains(w.WhoseRunLine));
    const auto grab = [content] {
        return content->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    // The same content is grabbed twice, with and without the additions. The additions are then
    // shown again, so the two images differ only by what they draw.
    const QImage with = grab();
    for (QWidget* control : added)
        control->hide();
    const QImage without = grab();
    for (QWidget* control : added)
        control->show();
    QCOMPARE(with.size(), QSize(833, 612));

    QRegion additions;
    for (const QWidget* control : added) {
        QCOMPARE(control->parentWidget(), content);
        QCOMPARE(control->focusPolicy(), Qt::NoFocus);
        // The region collects every addition's rectangle, both for the overlap check and for the
        // pixel comparison.
        additions += control->geometry();
        // Nothing of the layout is drawn there: the window without the additions is white.
        const QImage under = without.copy(control->geometry());
        // Every pixel under an addition must be white in the grab without it, so the addition
        // covers nothing the layout draws.
        for (int y = 0; y < under.height(); ++y) {
            for (int x = 0; x < under.width(); ++x) {
                QCOMPARE(QColor(under.pixel(x, y)), QColor(Qt::white));
            }
        }
    }
    // No control of the layout overlaps an addition.
    static const QRegularExpression layoutName(QStringLiteral(
        "^(PushButton|StaticText|EditField|PopupMenu|Slider|RadioButton|Canvas)\\d+$"));
    for (const QWidget* control : content->findChildren<QWidget*>(layoutName)) {
        QVERIFY2(!additions.intersects(control->geometry()), qPrintable(control->objectName()));
    }
    // And every pixel outside the additions is as it is without them.
    int differing = 0;
    // Pixels inside the additions are skipped, and every other pixel must be identical in both
    // grabs. The differences are counted instead of asserted one by one, so a failure reports a
    // single number.
    for (int y = 0; y < with.height(); ++y) {
        for (int x = 0; x < with.width(); ++x) {
            if (!additions.contains(QPoint(x, y)) && with.pixel(x, y) != without.pixel(x, y))
                ++differing;
        }
    }
    QCOMPARE(differing, 0);
    // If the two grabs were equal, the additions would draw nothing and the checks above would
    // prove nothing.
    QVERIFY(with != without);  // the additions do show
}

// A method is a row of kMethods: each row has its radio button, named by its number, with the
// row's caption and a description for assistive technology, in one column that runs down from
// the first method to above START.
void Window1LayoutTest::everyMethodHasItsButtonInTheMethodGroup() {
    Window1& w = fixture_.window();
    QWidget* content = w.centralWidget();
    const QRadioButton* previous = nullptr;
    // Buttons are visited in the order of kMethods. Each must share the previous button's x and
    // sit lower, which forms one column running down.
    for (const Method& method : kMethods) {
        const QString name = QStringLiteral("RadioButton%1").arg(method.number);
        const auto* button = content->findChild<QRadioButton*>(name);
        QVERIFY2(button, qPrintable(name));
        QCOMPARE(button->text(), QString::fromUtf8(method.caption));
        QVERIFY2(!button->accessibleDescription().isEmpty(), qPrintable(name));
        QVERIFY2(button->isVisible(), qPrintable(name));
        if (previous) {
            QCOMPARE(button->x(), previous->x());
            QVERIFY2(button->y() > previous->y(), qPrintable(name));
        }
        previous = button;
    }
    // The last method's button must end above START's top edge.
    QVERIFY(previous->geometry().bottom() < w.PushButton1->y());
    // Matching the count against kMethodCount rules out any radio button that belongs to no
    // method.
    QCOMPARE(content->findChildren<QRadioButton*>().size(), static_cast<qsizetype>(kMethodCount));
}

}  // namespace korvanel

// QTEST_MAIN builds the application object and runs each private slot, with init() before and
// cleanup() after every one.
QTEST_MAIN(korvanel::Window1LayoutTest)
#include "window1_layout_test.moc"
