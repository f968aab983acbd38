#pragma once

#include <QMessageBox>
#include <QString>

#include <memory>

class QWidget;

/// What one firmware update ended with, told to the user: the box to show
/// (if any) and the update's result code, one code per outcome, so that no
/// failure is reported, or counted, as a success.
struct HxUpdateOutcome
{
    /// Result codes of one update.
    enum Result
    {
        Installed = 0,
        MidiInFailed = 1,
        MidiOutFailed = 2,
        Cancelled = 3,
        Incomplete = 4,
        PresetsCancelled = 5,
        PresetsFailed = 6,
        Failed = 7,
        NothingNewer = 8,
        /// Nothing was tried: the user declined, or no image was at hand.
        NotStarted = 9,
    };

    bool showBox = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int result = Failed;

    /// The outcome of an update manager's code (0 installed, 1 nothing
    /// newer, 2 cancelled, 3 failed, 4 incomplete, 5 and 6 presets), with its
    /// error text and whether the pedal was left waiting in its boot code.
    static HxUpdateOutcome fromInstallerCode(int code, const QString& errorText,
                                             bool leftInBootCode);

    /// The outcome box, widened so that long texts stay readable.
    std::unique_ptr<QMessageBox> makeBox(QWidget* parent) const;

    /// Told to the user with a pedal that was left in its boot code.
    static QString waitingInBootCodeText();
};
