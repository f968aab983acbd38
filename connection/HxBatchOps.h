#pragma once

#include <QtGlobal>

/// Operation codes of the internal batch messages (F0 00 01 55 14 01 op ... F7)
/// that travel between the editors and the device worker. Commands go to the
/// worker, replies come back; Value carries the arguments of both.
enum class HxBatchOps : quint8
{
    UnhandledCmd = 2,
    BatchBusy = 8,
    Text = 10,
    SetBatchBusy = 11,
    FetchPresets = 12,
    FetchOnePreset = 13,
    WritePresets = 14,
    DownloadFirmware = 15,
    LogState = 16,
    SetReady = 17,
    FetchProgress = 18,
    ChangedPresetsProgress = 19,
    ChangedPresetsDone = 20,
    FetchOneDone = 21,
    FetchOneData = 22,
    FetchDone = 23,
    FirmwareDone = 24,
    WriteResult = 25,
    Value = 27,
    /// What the dispatcher calls a first message that is not a batch message.
    IllegalOp = 28,
    SetThrottle = 29,
    SetWrapMode = 30
};

/// The byte after the operation code of a reply.
enum class HxBatchStatus : quint8
{
    Done = 1,
    NothingToDo = 2,
    InProgress = 4,
    TimedOut = 5,
    /// The connection did not become Ready in time.
    NotReady = 6,
    Cancelled = 7,
    Failed = 9
};
