#pragma once

#include <QDialog>

#include <memory>

#include "engine/methods.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace korvanel {

// The motor-threshold dialog of START for methods 3 and 4: the operator types a motor threshold
// in percent of stimulator output and the dialog turns it into the run's seed outputs. "Enter"
// takes only a number from 0 to 100 ("47", "47.5", " 47,5 "), a stimulator output; while the
// field holds anything else the button stays disabled, so "abc" or 150 can never seed a run,
// and a short hint under the field says what it takes. "Cancel" gives the
// seeds 20 and 80 and leaves the method as it is. The dialog closes only through these two
// buttons: Escape and the window's close request do nothing.
class Window5 : public QDialog {
    Q_OBJECT
public:
    explicit Window5(QWidget* parent = nullptr);

    QLabel* StaticText1 = nullptr;
    QLineEdit* EditField1 = nullptr;
    QPushButton* PushButton1 = nullptr;  // "Enter", the default button
    QPushButton* PushButton2 = nullptr;  // "Cancel"
    QLabel* StaticText2 = nullptr;       // under the field: why "Enter" is off, while it is

    // Shows the dialog modally with an empty field for `method` (3 or 4) and returns the seed
    // outputs chosen when it closes.
    SeedRange ask(int method);

    void PushButton1_Action();
    void PushButton2_Action();

public slots:
    // Escape and closing by the window system end up here; neither dismisses the dialog.
    void reject() override;

private:
    void EditField1_TextChange();

    int method_ = 3;
    // Where the buttons put the seeds; the last ask() reads them.
    std::shared_ptr<SeedRange> chosen_ = std::make_shared<SeedRange>(cancelledSeedRange());
};

}  // namespace korvanel
