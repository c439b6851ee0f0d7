#pragma once

// The dialog of File > "Subject and Session…": who is measured and how. Between runs it edits
// the details for the next START ("OK" keeps them, "Cancel" or Escape leaves them as they
// were); during a run it shows the run's details read-only with a note saying why, and "Close".
//
// Every detail has a label with an access key (Alt+S goes to Subject, ...), the controls are
// in reading order for Tab, and each says what it is for to assistive technology. Target muscle
// and criterion offer the usual choices and take any other typed text; hemisphere is left,
// right or not given; notes may run over several lines (Tab leaves them, as in every other
// field).

#include <QDialog>

#include <string_view>

#include "journal/run_details.h"

class QLabel;
class QPushButton;

namespace korvanel {

class DetailsDialog : public QDialog {
    Q_OBJECT
public:
    // The dialog showing `details`; read-only while a run is under way.
    DetailsDialog(const RunDetails& details, bool readOnly, QWidget* parent = nullptr);

    // What the controls hold, each value without blanks at its ends.
    RunDetails details() const;
    bool isReadOnly() const { return readOnly_; }

    // The control of the detail with this journal key ("subject", ...), or nullptr; its object
    // name is the key.
    QWidget* field(std::string_view key) const;

    QLabel* subjectHint = nullptr;        // "an identifier, not a name"
    QLabel* runNote = nullptr;            // read-only: why the details cannot change now
    QPushButton* okButton = nullptr;      // editable: keeps the details (the default button)
    QPushButton* cancelButton = nullptr;  // editable: leaves them as they were
    QPushButton* closeButton = nullptr;   // read-only: closes

private:
    QWidget* buildField(const DetailField& detail, const std::string& value);
    void describe();

    bool readOnly_;
};

}  // namespace korvanel
