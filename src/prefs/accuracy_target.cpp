/*
 * Keeps the accuracy target in an INI settings file as two numbers written as text under the
 * "target" group, and shows the modal dialog that edits it. Reading and writing both ask
 * settingsFileRefusal about the file first and stop when it objects. Reading needs both keys, each
 * parseable, and the pair must pass isValidTarget. Writing saves the numbers through numberText,
 * or removes the whole group when there is no target. It then syncs and turns a failed status into
 * a message for the operator. The dialog is filled from an optional target and gives one back
 * through target(), which is nothing when its check box is off.
 */
#include "prefs/accuracy_target.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QSettings>
#include <QVBoxLayout>

#include <cmath>

#include "format/number_text.h"
#include "settings/settings_file.h"
#include "ui/qt_text.h"

namespace korvanel {
namespace {

// Both keys sit in the "target" group, so removing that group in writeAccuracyTarget drops them
// together.
constexpr const char* kWithinKey = "target/within";
constexpr const char* kShareKey = "target/share";
// Longer texts are refused before parsing, so a hand-edited file cannot pass parseNumber an
// arbitrarily long string.
constexpr qsizetype kMaxNumberText = 32;

// Nothing when the key is missing, empty or longer than kMaxNumberText; otherwise whatever
// parseNumber makes of the text.
std::optional<double> numberAt(const QSettings& settings, const char* key) {
    const QString text = settings.value(QString::fromLatin1(key)).toString();
    if (text.isEmpty() || text.size() > kMaxNumberText) return std::nullopt;
    return parseNumber(text.toStdString());
}

// For the file /a/s.ini and the refusal X, this reads: The accuracy target could not be saved in
// the settings file "/a/s.ini": X. A blank line and the note that it applies until quitting
// follow.
std::string notSavedMessage(const std::filesystem::path& file,
                            const std::optional<std::string>& refusal) {
    std::string message =
        "The accuracy target could not be saved in the settings file \"" + file.string() + "\"";
    if (refusal) message += ": " + *refusal;
    return message + ".\n\nIt applies until Korvanel quits.";
}

}  // namespace

std::optional<AccuracyTarget> readAccuracyTarget(const std::filesystem::path& file) {
    // A refused file is never opened, so the caller sees a refusal as no target at all.
    if (settingsFileRefusal(file)) return std::nullopt;
    const QSettings settings(qPath(file), QSettings::IniFormat);
    const std::optional<double> within = numberAt(settings, kWithinKey);
    const std::optional<double> share = numberAt(settings, kShareKey);
    // Both keys are needed: a file with only one of them holds no target.
    if (!within || !share) return std::nullopt;
    const AccuracyTarget target{*within, *share};
    if (!isValidTarget(target)) return std::nullopt;
    return target;
}

std::optional<std::string> writeAccuracyTarget(const std::filesystem::path& file,
                                               const std::optional<AccuracyTarget>& target) {
    if (const std::optional<std::string> refusal = settingsFileRefusal(file))
        return notSavedMessage(file, refusal);
    std::error_code ignored;
    // Creates the folder first so QSettings can make a new file there. The error is ignored here
    // because any resulting write failure shows in settings.status() below.
    std::filesystem::create_directories(file.parent_path(), ignored);
    QSettings settings(qPath(file), QSettings::IniFormat);
    if (target) {
        settings.setValue(QString::fromLatin1(kWithinKey), qText(numberText(target->within)));
        settings.setValue(QString::fromLatin1(kShareKey), qText(numberText(target->share)));
    } else {
        // With no target the whole group goes, and readAccuracyTarget then reads the file as
        // holding none.
        settings.remove(QStringLiteral("target"));
    }
    // sync writes now, so the status checked next reflects this write.
    settings.sync();
    if (settings.status() == QSettings::NoError) return std::nullopt;
    // The status is not put into words, so this message names only the file.
    return notSavedMessage(file, std::nullopt);
}

AccuracyTargetDialog::AccuracyTargetDialog(const std::optional<AccuracyTarget>& target,
                                           QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("AccuracyTargetDialog"));
    setWindowTitle(QStringLiteral("Accuracy Target"));
    setModal(true);

    TargetOn = new QCheckBox(QStringLiteral("&Show when the method reaches a target"), this);
    TargetOn->setObjectName(QStringLiteral("TargetOn"));
    TargetOn->setAccessibleDescription(QStringLiteral(
        "The run shows once when its method meets the target on the population; it never "
        "stops a run"));
    TargetWithin = new QDoubleSpinBox(this);
    TargetWithin->setObjectName(QStringLiteral("TargetWithin"));
    TargetWithin->setRange(kSmallestTargetWithin, kLargestTargetWithin);
    TargetWithin->setSingleStep(0.5);
    TargetWithin->setDecimals(1);
    // A width of 5 shows as "±5.0 %", with one decimal.
    TargetWithin->setPrefix(QStringLiteral("\u00b1"));
    TargetWithin->setSuffix(QStringLiteral(" %"));
    TargetWithin->setAccessibleName(QStringLiteral("Within"));
    TargetWithin->setAccessibleDescription(
        QStringLiteral("How close to their true threshold, in percent of it"));
    TargetShare = new QComboBox(this);
    TargetShare->setObjectName(QStringLiteral("TargetShare"));
    TargetShare->setAccessibleName(QStringLiteral("Subjects"));
    TargetShare->setAccessibleDescription(
        QStringLiteral("The share of the population's subjects that must be that close"));
    // Each row's data is the share itself, so target() reads the number straight back from
    // currentData.
    for (double share : kOfferedTargetShares) {
        TargetShare->addItem(qText(shareWords(share) + " subjects"), share);
    }

    // With no target, the fields show AccuracyTarget's defaults, greyed out, so ticking the box
    // starts from those values.
    const AccuracyTarget shown = target.value_or(AccuracyTarget{});
    TargetOn->setChecked(target.has_value());
    TargetWithin->setValue(shown.within);
    // findData compares exactly, so a share not among kOfferedTargetShares (0.85, say) selects the
    // 0.9 row instead.
    const int shareRow = TargetShare->findData(shown.share);
    TargetShare->setCurrentIndex(shareRow >= 0 ? shareRow : TargetShare->findData(0.9));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Within:"), TargetWithin);
    form->addRow(QStringLiteral("&In:"), TargetShare);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TargetOn);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Connected, then called once, so the starting state and every later toggle enable both fields
    // together.
    connect(TargetOn, &QCheckBox::toggled, this, &AccuracyTargetDialog::showEnabled);
    showEnabled();
}

void AccuracyTargetDialog::showEnabled() {
    TargetWithin->setEnabled(TargetOn->isChecked());
    TargetShare->setEnabled(TargetOn->isChecked());
}

std::optional<AccuracyTarget> AccuracyTargetDialog::target() const {
    // An unticked box means no target, whatever the two fields hold.
    if (!TargetOn->isChecked()) return std::nullopt;
    return AccuracyTarget{TargetWithin->value(), TargetShare->currentData().toDouble()};
}

}  // namespace korvanel
