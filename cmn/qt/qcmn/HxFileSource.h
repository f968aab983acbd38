#pragma once

#include "midilib/HxMidiData.h"

#include <QList>
#include <QMimeData>
#include <QPair>
#include <QString>

/// A name and the message its temporary file holds.
using HxFileSourceItems = QList<QPair<QString, HxMidiData>>;

/// Drag and clipboard data that offers its items to other programs as .syx
/// files: one file per item, written when the object is made, listed under
/// "text/uri-list". Each object writes into a folder of its own in the
/// system's temporary folder, so a later drag never overwrites the files an
/// earlier one still offers; the files stay when the object goes, as the
/// program that took them may read them later.
class HxFileSource : public QMimeData
{
    Q_OBJECT

public:
    explicit HxFileSource(const HxFileSourceItems& items);

    /// The folder holding this object's files; empty when none could be made.
    QString folder() const { return m_folder; }

    /// A file name (without extension) that every platform accepts: letters,
    /// digits, blanks, '-', '_' and '.' kept, anything else '_', no leading or
    /// trailing dots or blanks, none of the reserved device names.
    static QString safeFileName(const QString& name);

protected:
    QVariant retrieveData(const QString& mimeType, QVariant::Type type) const override;

private:
    QString m_folder;
};
