/*
 * Turns the result code of an update into what the user is told. fromInstallerCode() maps the
 * code, the error text and the boot code state to a title, text, icon and result, and makeBox()
 * builds a message box from them. Code 1 is the one case that asks for no box, and makeBox() does
 * not test showBox, so the caller has to.
 */
#include "rvk/fwupdate/HxUpdateOutcome.h"

#include <QGridLayout>
#include <QSpacerItem>

namespace {

HxUpdateOutcome outcome(const QString& title, const QString& text, QMessageBox::Icon icon,
                        int result)
{
    HxUpdateOutcome o;
    o.showBox = true;
    o.title = title;
    o.text = text;
    o.icon = icon;
    o.result = result;
    return o;
}

} // namespace

QString HxUpdateOutcome::waitingInBootCodeText()
{
    return QStringLiteral("<br><br>The device is waiting in its boot code. Leave it connected "
                          "and powered: the next device scan (Device &gt; Detect Devices) "
                          "lists it and offers the firmware update again.");
}

HxUpdateOutcome HxUpdateOutcome::fromInstallerCode(int code, const QString& errorText,
                                                   bool leftInBootCode)
{
    // Trimming is only for the test; a reason with content is passed on unchanged.
    const QString error = errorText.trimmed().isEmpty()
                              ? QStringLiteral("The update was unable to complete")
                              : errorText;
    switch (code) {
    case 0:
        return outcome(QStringLiteral("Firmware Update Success"),
                       QStringLiteral("    The update attempt has completed.    "),
                       QMessageBox::Information, Installed);
    // The pedal stays as it was, so the error text is ignored and only the result is set.
    case 1: {
        HxUpdateOutcome o;
        o.result = NothingNewer;
        return o;
    }
    case 2:
        return outcome(QStringLiteral("Firmware Update Canceled"),
                       QStringLiteral("The update was cancled."), QMessageBox::Warning, Cancelled);
    case 3:
        // The same code is graded by the pedal's state: waiting in boot code it is critical and
        // Incomplete, with advice on how to go on; otherwise it is a plain Failed.
        if (leftInBootCode) {
            return outcome(QStringLiteral("Firmware Update Error"), error + waitingInBootCodeText(),
                           QMessageBox::Critical, Incomplete);
        }
        return outcome(QStringLiteral("Firmware Update Error"), error, QMessageBox::Warning,
                       Failed);
    case 4:
        // Incomplete either way; the boot code state decides only whether the advice is added.
        return outcome(QStringLiteral("Firmware Update Error"),
                       QStringLiteral("The update was unable to complete") +
                           (leftInBootCode ? waitingInBootCodeText() : QString()),
                       QMessageBox::Critical, Incomplete);
    case 5:
        return outcome(QString(),
                       QStringLiteral("The firmware update was successful.\n\nHowever, the "
                                      "optional preset update was cancled."),
                       QMessageBox::Warning, PresetsCancelled);
    case 6:
        return outcome(QString(),
                       QStringLiteral("The firmware update was successful.\n\nHowever, the "
                                      "optional preset update failed to complete."),
                       QMessageBox::Warning, PresetsFailed);
    // A code without a case, such as 7, is named in the text and counts as Failed.
    default:
        return outcome(
            QStringLiteral("Firmware Update Error"),
            QStringLiteral("The update ended without a known result (code %1).").arg(code),
            QMessageBox::Warning, Failed);
    }
}

// The caller owns the box although it has a parent, so it must be released before the parent,
// which would otherwise delete it as well.
std::unique_ptr<QMessageBox> HxUpdateOutcome::makeBox(QWidget* parent) const
{
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(title);
    box->setText(text);
    box->setIcon(icon);
    box->setInformativeText(QString());
    box->setStandardButtons(QMessageBox::Ok);
    // Added last, since QMessageBox can rebuild its grid when its parts change. The spacer takes a
    // new row below the others, across all columns, and so keeps the box at least 400 pixels wide.
    // With another layout type the cast gives null and the box keeps its normal width.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
        grid->addItem(new QSpacerItem(400, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    return box;
}
