#pragma once

#include <QRegularExpression>
#include <QtTest>

namespace korvanel::testing_support {

// Call in init(): any warning the test function causes fails it, except the offscreen platform's
// notes on what it cannot do and the sound system's note that there is no sound server (the
// program's cues then stay silent).
inline void failOnAnyWarning() {
    QTest::failOnWarning(QRegularExpression(
        QStringLiteral("^(?!This plugin does not support|PulseAudioService: ).*")));
}

}  // namespace korvanel::testing_support
