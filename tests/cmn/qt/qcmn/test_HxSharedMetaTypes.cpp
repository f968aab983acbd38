// The shared value types travel in queued calls made by name, as the shell's
// editors, device manager and console make them.

#include "cmn/qt/qcmn/HxSharedMetaTypes.h"
#include "cmn/qt/qcmn/HxUndoItem.h"
#include "devices/HxCtrlValue.h"
#include "devices/HxDeviceConnection.h"
#include "devices/HxPresetDescription.h"
#include "midilib/HxMidiData.h"

#include <QCoreApplication>
#include <QObject>
#include <QStringList>

#include <gtest/gtest.h>

// Sends one value of each shared type through a queued QMetaObject::invokeMethod call and checks
// what arrives. The receiver overloads a single method name, so the type name written in Q_ARG
// picks the overload, and each overload appends one string to got. registerSharedMetaTypes() has
// to run before the first call, and the event loop has to run before got is read.
class MetaTypeReceiver : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE void take(const HxMidiData&) { got << QStringLiteral("HxMidiData"); }
    Q_INVOKABLE void take(const HxMidiDataList_t&) { got << QStringLiteral("HxMidiDataList_t"); }
    Q_INVOKABLE void take(const HxUndoItem&) { got << QStringLiteral("HxUndoItem"); }
    Q_INVOKABLE void take(const HxUndoItemList_t&) { got << QStringLiteral("HxUndoItemList_t"); }
    // Appends a field of the value and not a fixed tag, so the test also sees that the content
    // arrived, not just the type.
    Q_INVOKABLE void take(const HxCtrlValue& v) { got << v.ctrlName; }
    Q_INVOKABLE void take(const HxPresetDescription& d) { got << d.productName; }
    Q_INVOKABLE void take(const HxDeviceConnectionList_t&)
    {
        got << QStringLiteral("HxDeviceConnectionList_t");
    }

    QStringList got;
};

namespace {

TEST(HxSharedMetaTypes, EveryTypeTravelsInAQueuedCallByName)
{
    registerSharedMetaTypes();
    MetaTypeReceiver receiver;
    HxCtrlValue knob;
    knob.ctrlName = QStringLiteral("pot_3");
    const HxPresetDescription ostrel(3, 0x12);

    // A queued call copies its argument by type name, so invokeMethod returns false when that name
    // is not known to the meta-type system.
    EXPECT_TRUE(QMetaObject::invokeMethod(&receiver, "take", Qt::QueuedConnection,
                                          Q_ARG(HxMidiData, HxMidiData("F0 F7"))));
    EXPECT_TRUE(QMetaObject::invokeMethod(&receiver, "take", Qt::QueuedConnection,
                                          Q_ARG(HxMidiDataList_t, HxMidiDataList_t())));
    EXPECT_TRUE(QMetaObject::invokeMethod(&receiver, "take", Qt::QueuedConnection,
                                          Q_ARG(HxUndoItem, HxUndoItem())));
    EXPECT_TRUE(QMetaObject::invokeMethod(&receiver, "take", Qt::QueuedConnection,
                                          Q_ARG(HxUndoItemList_t, HxUndoItemList_t())));
    EXPECT_TRUE(QMetaObject::invokeMethod(&receiver, "take", Qt::QueuedConnection,
                                          Q_ARG(HxCtrlValue, knob)));
    EXPECT_TRUE(QMetaObject::invokeMethod(&receiver, "take", Qt::QueuedConnection,
                                          Q_ARG(HxPresetDescription, ostrel)));
    EXPECT_TRUE(
        QMetaObject::invokeMethod(&receiver, "take", Qt::QueuedConnection,
                                  Q_ARG(HxDeviceConnectionList_t, HxDeviceConnectionList_t())));
    // The calls are still waiting in the receiver's event queue here; got stays empty until its
    // thread processes events.
    QCoreApplication::processEvents();

    // Events posted to one receiver with equal priority are delivered in posting order, so the
    // order of the list is part of the check.
    EXPECT_EQ(receiver.got,
              (QStringList{"HxMidiData", "HxMidiDataList_t", "HxUndoItem", "HxUndoItemList_t",
                           "pot_3", "Ostrel", "HxDeviceConnectionList_t"}));
}

} // namespace

#include "test_HxSharedMetaTypes.moc"
