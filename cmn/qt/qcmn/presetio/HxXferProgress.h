#pragma once

#include <QString>

/// Where the transfer state machine shows its progress and reads a cancel:
/// the progress dialog of the preset library implements it.
class HxXferProgress
{
public:
    virtual ~HxXferProgress() = default;

    virtual bool cancled() = 0;
    /// An empty text clears the error line.
    virtual void setError(QString msg) = 0;
    virtual void inc() = 0;
    /// 1: the output was throttled back.
    virtual void setIoHealth(int badnessLvl) = 0;
    virtual void setProgress(int v) = 0;
    virtual void setMax(int max) = 0;
    virtual void reset() = 0;
    virtual void showProgressWindow() = 0;
    virtual void hideProgressWindow() = 0;
};
