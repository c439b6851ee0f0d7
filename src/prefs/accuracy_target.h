#pragma once

// The operator's accuracy target ("±5 % in 9 of 10 subjects"): kept in Korvanel's settings
// file under [target] (within = 5, share = 0.9; no keys: no target), set in the dialog of
// Run > "Accuracy Target…". The main window shows when the run's method meets it on the
// population (run/population_accuracy.h); it never stops a run and never changes an answer.

#include <QDialog>

#include <filesystem>
#include <optional>
#include <string>

#include "run/population_accuracy.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;

namespace korvanel {

// The target the file holds; nothing when it holds none, holds one that cannot be looked up
// (a share off the grid, a width out of range) or cannot be read.
std::optional<AccuracyTarget> readAccuracyTarget(const std::filesystem::path& file);

// Keeps `target` in the file, or removes it (nothing: no target). Nothing when it is saved;
// otherwise the message for the operator, naming the file.
std::optional<std::string> writeAccuracyTarget(const std::filesystem::path& file,
                                               const std::optional<AccuracyTarget>& target);

// The shares the dialog offers, in the words of a count of subjects.
inline constexpr double kOfferedTargetShares[] = {0.5, 0.75, 0.8, 0.9, 0.95};

// The dialog: "Show when the method reaches a target" (off: no target), "within ±" a width in
// % of the threshold, "in" a share of subjects. OK takes it, Cancel leaves it.
class AccuracyTargetDialog : public QDialog {
    Q_OBJECT
public:
    explicit AccuracyTargetDialog(const std::optional<AccuracyTarget>& target,
                                  QWidget* parent = nullptr);
    // What the dialog shows now.
    std::optional<AccuracyTarget> target() const;

    QCheckBox* TargetOn = nullptr;
    QDoubleSpinBox* TargetWithin = nullptr;
    QComboBox* TargetShare = nullptr;

private:
    void showEnabled();
};

}  // namespace korvanel
