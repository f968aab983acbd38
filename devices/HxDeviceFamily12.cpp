/*
 * Sets up the timers and signal connections shared by the family 0x12 models, answers queries
 * about the loaded preset and keeps the choice between name and time on the emulated display.
 * Messages built here leave through emitMidi, which also resets the repeat filter. The buffers
 * come from setBuffers; until then the preset queries return fallback values. initUi makes the
 * panel connections and starts the display tick, so a panel has to be attached before it.
 */
#include "devices/HxDeviceFamily12.h"

#include "devices/HxFam12Codes.h"
#include "devices/HxFam12GlobalParams.h"
#include "devices/HxIFrontPanel.h"
#include "devices/HxWholeTime.h"
#include "midilib/HxLogCategories.h"

using namespace hxfam12;

// The table is kept by reference and must outlive the model. The channel is copied once, here.
HxDeviceFamily12::HxDeviceFamily12(const HxDeviceConnection& connection,
                                   const HxPedalModelTable& table)
    : HxDeviceBase(connection), m_table(table),
      m_channel(static_cast<quint8>(connection.midiIdentity().channel()))
{
    m_displayTimer.setInterval(displayTickMs);
    connect(&m_displayTimer, &QTimer::timeout, this, &HxDeviceFamily12::displayTick);
    // Single-shot, so one start leads to one dispatch; starting again while it runs pushes the
    // timeout back.
    m_encoderHoldoff.setSingleShot(true);
    m_fetchHoldoff.setSingleShot(true);
    connect(&m_encoderHoldoff, &QTimer::timeout, this,
            &HxDeviceFamily12::on_encoderDispatchHoldoff);
    connect(&m_fetchHoldoff, &QTimer::timeout, this,
            &HxDeviceFamily12::on_fetchEditbufferAfterEncChangeHoldoff);
}

HxDeviceFamily12::~HxDeviceFamily12()
{
    m_displayTimer.stop();
}

void HxDeviceFamily12::setBuffers(std::unique_ptr<HxPresetBufferBase> preset,
                                  std::unique_ptr<HxIEffectDataBuffer> effects)
{
    m_preset = std::move(preset);
    m_effects = std::move(effects);
}

// An attached panel decides the key; the connection's description serves only without one.
HxFidPid_t HxDeviceFamily12::panelKey() const
{
    if (HxIFrontPanel* panel = frontPanel()) {
        return panel->fidPid();
    }
    const HxPresetDescription& desc = connection().presetDescription();
    return makeFidPid(desc.familyId, desc.productId);
}

int HxDeviceFamily12::productId() const
{
    // The product is the low byte: 0x120002 gives 2.
    return static_cast<int>(panelKey() & 0xFF);
}

void HxDeviceFamily12::emitMidi(const HxMidiData& md)
{
    // After the model spoke to the pedal, the pedal repeating its last message
    // is news again.
    m_lastMidiIn.clear();
    emit midiOut(md);
}

void HxDeviceFamily12::requestEditBuffer()
{
    HxMidiData md;
    md.format(QStringLiteral("F0 00 01 55 12 vv vv F7"), productId(), editBufferRequest);
    emitMidi(md);
}

void HxDeviceFamily12::requestGlobals()
{
    HxMidiData md;
    md.format(QStringLiteral("F0 00 01 55 12 vv vv vv vv F7"), productId(), globalsOpcode, 0x7F,
              0x00);
    emitMidi(md);
}

// ---- the model's interface ----

void HxDeviceFamily12::powerOnReset()
{
    if (m_preset) {
        m_preset->reset();
    }
}

void HxDeviceFamily12::onDeferredSetup() {}

void HxDeviceFamily12::setPresetModified(bool) {}

void HxDeviceFamily12::presetGuiUpdated() {}

void HxDeviceFamily12::on_reportDirty(bool) {}

double HxDeviceFamily12::fixedRatio() const
{
    return 0.5;
}

int HxDeviceFamily12::heightForWidth(int w) const
{
    // Truncates: a width of 100 gives 277.
    return static_cast<int>(w * 2.7777777777777777);
}

void HxDeviceFamily12::initUi()
{
    // Without a panel only the connections are skipped; the timers are still set up.
    // Qt::UniqueConnection keeps a second call from delivering each change twice.
    if (HxIFrontPanel* panel = frontPanel()) {
        connect(panel, &HxIFrontPanel::newControlValue, this,
                &HxDeviceFamily12::onGuiControlChanged, Qt::UniqueConnection);
        connect(panel, &HxIFrontPanel::midiDataListDropped, this,
                &HxDeviceFamily12::onMidiDataDropped, Qt::UniqueConnection);
        connect(panel, &HxIFrontPanel::expAssignmentComplete, this,
                &HxDeviceFamily12::onExpAssignmentData, Qt::UniqueConnection);
    }
    m_displayTimer.start(displayTickMs);
    m_defaultDisplayMode = initialDisplayMode;
    // Overwrites earlier intervals, so shorter ones have to be set after initUi.
    setHoldoffIntervals(m_table.encoderHoldoffMs, m_table.fetchHoldoffMs);
}

void HxDeviceFamily12::setHoldoffIntervals(int encoderMs, int fetchMs)
{
    m_encoderHoldoff.setInterval(encoderMs);
    m_fetchHoldoff.setInterval(fetchMs);
}

void HxDeviceFamily12::globalParamsAttached()
{
    // attachGlobalParams calls this only with a non-null object already stored. Attaching the same
    // object again adds no second connection.
    connect(globalParams(), &HxFam12GlobalParams::timeModeChanged, this,
            &HxDeviceFamily12::on_GlobalTimeModeChange, Qt::UniqueConnection);
}

HxPresetDescription HxDeviceFamily12::presetDescription() const
{
    return connection().presetDescription();
}

QString HxDeviceFamily12::deviceName() const
{
    return connection().deviceName();
}

QList<const ParamDesc*> HxDeviceFamily12::effectParams(int type) const
{
    QList<const ParamDesc*> params;
    if (!m_effects) {
        return params;
    }
    // lastParamIndex is inclusive, hence <=; a result of -1 gives an empty list.
    for (int i = 0; i <= m_effects->lastParamIndex(type); ++i) {
        params << m_effects->paramDesc(type, i);
    }
    return params;
}

bool HxDeviceFamily12::hasFeature(int n) const
{
    // Looks the table up by the identity the pedal reported, not by panelKey(), so an attached
    // panel does not change the answer.
    const HxMidiIdentity& id = connection().midiIdentity();
    const HxPedalModelTable* table =
        findPedalModelTable(makeFidPid(id.familyCode() & 0xFF, id.memberCode() & 0xFF));
    if (!table) {
        return false;
    }
    const int firmware = id.versionNumber();
    switch (n) {
    case 1:
    case 2:
    case 3:
    case 4:
        // Features 1 to 4 include their bound, while 5 needs a later version: with a bound of 10,
        // firmware 10 has features 1 to 4 but 5 starts at 11.
        return firmware >= table->featureBounds[n - 1];
    case 5:
        return firmware > table->featureBounds[4];
    default:
        return false;
    }
}

int HxDeviceFamily12::presetNumber() const
{
    if (!m_preset) {
        return 0xFFFF;
    }
    const HxPresetDescription& desc = connection().presetDescription();
    // Reads the stored message, not the edit buffer. A message too short for the number gives
    // 0xFFFF, the same as having no buffer.
    return m_preset->storedMessage().get14(static_cast<int>(desc.numberOffset), 0xFFFF);
}

HxMidiData HxDeviceFamily12::editBuffer()
{
    return m_preset ? m_preset->presetSysex() : HxMidiData();
}

float HxDeviceFamily12::timeValue()
{
    if (!m_preset) {
        return 1.0f;
    }
    const float value = m_preset->timeValue();
    // A time below 1 is not returned as it stands; wholeTime then works one out from the preset
    // message and the product's description.
    if (value >= 1.0f) {
        return value;
    }
    return static_cast<float>(wholeTime(connection().presetDescription(), m_preset->presetSysex()));
}

void HxDeviceFamily12::setGlobalParam(int index, int value)
{
    // Both go into the message as data bytes.
    if (index < 0 || index > 0x7F || value < 0 || value > 0x7F) {
        qCWarning(hxlib_errors) << "Global parameter refused: index" << index << "value" << value;
        return;
    }
    const HxFidPid_t key = panelKey();
    HxMidiData md;
    // The family comes from the key here, while the request messages have 12 written in. The value
    // goes out twice, in the last two data bytes.
    md.format(QStringLiteral("F0 00 01 55 vv vv vv 01 vv vv vv F7"), (key >> 16) & 0xFF, key & 0xFF,
              setGlobalOpcode, index, value, value);
    emitMidi(md);
    // Sent after the change, so that the request does not overtake it and fetch the old values.
    requestGlobals();
}

void HxDeviceFamily12::setDisplayMode(int nameModeArg, int tempo)
{
    // Any other tempo value leaves the time format as it is.
    if (tempo == 0 || tempo == 1) {
        m_timeAsTempo = tempo == 1;
    }
    // 255 is the start value, before any mode was set: the first call then takes this branch
    // whatever nameModeArg is. After that the button is sent only when the mode changes, so asking
    // for the current mode again sends nothing.
    if ((nameModeArg == 1 && m_pedalDisplayMode == 0) || m_pedalDisplayMode == 255) {
        m_pedalDisplayMode = 1;
        m_nameDisplay = true;
        emit setNameDisplayMode(true);
        sendButton(encoderButtonCc);
    } else if (nameModeArg != 1 && m_pedalDisplayMode == 1) {
        m_pedalDisplayMode = 0;
        m_nameDisplay = false;
        emit setNameDisplayMode(false);
        sendButton(encoderButtonCc);
    }
    // Redraws even without a mode change, since the tempo setting alone can alter the text.
    showNameOrTime(true);
}

void HxDeviceFamily12::on_GlobalTimeModeChange(uint32_t fidpid, int mode)
{
    // A key without a table keeps the present format. Tempo display needs both a pedal that has
    // the mode and a match with that pedal's own mode number.
    if (const HxPedalModelTable* table = findPedalModelTable(fidpid)) {
        m_timeAsTempo = table->hasTempoMode() && mode == table->tempoTimeMode;
    }
    showNameOrTime(true);
}

void HxDeviceFamily12::showNameOrTime(bool forceTime)
{
    // Also records the shown mode as the default display. forceTime matters only for the time; the
    // name is drawn regardless.
    if (m_nameDisplay) {
        showPresetName();
        m_defaultDisplayMode = nameMode;
    } else {
        showTime(timeValue(), forceTime);
        m_defaultDisplayMode = timeMode;
    }
}
