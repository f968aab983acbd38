#include "devices/HxDeviceFamily12.h"

#include "devices/HxDisplayText.h"
#include "devices/HxFam12GlobalParams.h"
#include "devices/HxIFrontPanel.h"
#include "midilib/HxLogCategories.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int displayTickMs = 10;
constexpr int initialDisplayMode = 15;
constexpr int noParam = 255;
constexpr int expressionKnob = 5;

// Event kinds.
constexpr int lastKnobKind = 15;
constexpr int lastSwitchKind = 31;
constexpr int encoderKind = 32;
constexpr int lastEncoderKind = 39;
constexpr int firstAltKind = 40;
constexpr int lastAltKind = 55;
constexpr int relayKind = 0x3A;
constexpr int scrollKind = 0x3B;
constexpr int nameShownKind = 0x3C;
constexpr int valueShownKind = 0x3D;
constexpr int presetFinishKind = 0x3E;
constexpr int tapKind = 0x3F;

// Controllers and opcodes.
constexpr int effectTypeCc = 19;
constexpr int editBufferCc = 93;
constexpr int allNotesOffCc = 123;
constexpr int encoderButtonCc = 83;
constexpr quint8 editBufferRequest = 0x60;
constexpr quint8 globalsOpcode = 0x6B;
constexpr quint8 setGlobalOpcode = 0x6A;

// Display modes of the model.
constexpr int timeMode = 0;
constexpr int nameMode = 1;
constexpr int valueMode = 4;
constexpr int paramNameMode = 11;
constexpr int paramValueMode = 12;

// Display modes the pedal reports that set its expression heel and toe.
constexpr int heelSetMode = 13;
constexpr int toeSetMode = 14;

// The type a value of controller 19 stands for, by position.
constexpr std::array<int, HxEffectTypeCount> effectTypeMap{7, 8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 6};

int typeToValue(int type)
{
    for (int i = 0; i < HxEffectTypeCount; ++i) {
        if (effectTypeMap[i] == type) {
            return i;
        }
    }
    qCDebug(hxlib_dbg) << "ERROR: effectType index larger than mapping table";
    return 0;
}

int valueToType(int value)
{
    if (value < 0 || value >= HxEffectTypeCount) {
        qCDebug(hxlib_dbg).noquote()
            << QStringLiteral("ERROR: effectType index larger than mapping table: %1").arg(value);
        return 0;
    }
    return effectTypeMap[value];
}

bool timeDiffers(float a, float b)
{
    return std::fabs(a - b) * 100000.0f > std::min(std::fabs(a), std::fabs(b));
}

// The 14-bit time of a preset or read reply as a whole number; the Ostrel keeps
// a 21-bit one. Never 0 except for a message of another opcode.
unsigned integerTime(const HxPresetDescription& desc, const HxMidiData& md)
{
    unsigned result = 0;
    if (desc.productId == 3) {
        if (md.size() > 77) {
            result = (md.at(75) & 0x7Fu) << 14 | (md.at(76) & 0x7Fu) << 7 | (md.at(77) & 0x7Fu);
        }
        qCDebug(hxlib_dbg) << "Ostrel integer time:" << result;
    } else {
        if (desc.opcodePosition <= 0 || desc.opcodePosition >= md.size()) {
            return 0;
        }
        const quint8 op = md.at(desc.opcodePosition);
        int offset = 0;
        if (op == desc.messageOpcodes[0]) {
            offset = desc.replyTimeOffset;
        } else if (op == desc.messageOpcodes[1] || op == desc.messageOpcodes[2] ||
                   op == desc.messageOpcodes[3]) {
            offset = desc.presetTimeOffset;
        } else {
            return 0;
        }
        if (offset <= 0 || offset + 1 >= md.size()) {
            return 1;
        }
        const float x = desc.timeValue(md);
        const unsigned t = (md.at(offset) & 0x7Fu) << 7 | (md.at(offset + 1) & 0x7Fu);
        // The 14-bit time stands in when the float time is missing or smaller;
        // a float above 14 bits is the true time.
        result = static_cast<float>(t) - x > 1.0f ? t : static_cast<unsigned>(x);
    }
    return result == 0 ? 1 : result;
}

} // namespace

HxDeviceFamily12::HxDeviceFamily12(const HxDeviceConnection& connection,
                                   const HxPedalModelTable& table)
    : HxDeviceBase(connection), m_table(table),
      m_channel(static_cast<quint8>(connection.midiIdentity().channel()))
{
    m_displayTimer.setInterval(displayTickMs);
    connect(&m_displayTimer, &QTimer::timeout, this, &HxDeviceFamily12::displayTick);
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

bool HxDeviceFamily12::isDrevon() const
{
    return m_table.key == makeFidPid(0x12, 1);
}

bool HxDeviceFamily12::isKelvane() const
{
    return m_table.key == makeFidPid(0x12, 2);
}

bool HxDeviceFamily12::isOstrel() const
{
    return m_table.key == makeFidPid(0x12, 3);
}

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
    return static_cast<int>(w * 2.7777777777777777);
}

void HxDeviceFamily12::initUi()
{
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
    setHoldoffIntervals(m_table.encoderHoldoffMs, m_table.fetchHoldoffMs);
}

void HxDeviceFamily12::setHoldoffIntervals(int encoderMs, int fetchMs)
{
    m_encoderHoldoff.setInterval(encoderMs);
    m_fetchHoldoff.setInterval(fetchMs);
}

void HxDeviceFamily12::globalParamsAttached()
{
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
    for (int i = 0; i <= m_effects->lastParamIndex(type); ++i) {
        params << m_effects->paramDesc(type, i);
    }
    return params;
}

bool HxDeviceFamily12::hasFeature(int n) const
{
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
    const HxPresetDescription& desc = connection().presetDescription();
    const HxMidiData preset = m_preset->presetSysex();
    float value = 0.0f;
    if (desc.productId == 3) {
        value = static_cast<float>(preset.size() > 77
                                       ? ((preset.at(75) & 0x7Fu) << 14 |
                                          (preset.at(76) & 0x7Fu) << 7 | (preset.at(77) & 0x7Fu))
                                       : 0u);
    } else {
        value = m_preset->timeValue();
    }
    if (value >= 1.0f) {
        return value;
    }
    return static_cast<float>(integerTime(desc, preset));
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
    md.format(QStringLiteral("F0 00 01 55 vv vv vv 01 vv vv vv F7"), (key >> 16) & 0xFF, key & 0xFF,
              setGlobalOpcode, index, value, value);
    emitMidi(md);
    requestGlobals();
}

void HxDeviceFamily12::setDisplayMode(int nameModeArg, int tempo)
{
    if (tempo == 0 || tempo == 1) {
        m_timeAsTempo = tempo == 1;
    }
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
    showNameOrTime(true);
}

void HxDeviceFamily12::on_GlobalTimeModeChange(uint32_t fidpid, int mode)
{
    if (fidpid == makeFidPid(0x12, 2)) {
        m_timeAsTempo = mode == 0;
    } else if (fidpid == makeFidPid(0x12, 1)) {
        m_timeAsTempo = mode == 1;
    } else if (fidpid == makeFidPid(0x12, 3)) {
        m_timeAsTempo = false;
    }
    showNameOrTime(true);
}

void HxDeviceFamily12::showNameOrTime(bool forceTime)
{
    if (m_nameDisplay) {
        showPresetName();
        m_defaultDisplayMode = nameMode;
    } else {
        showTime(timeValue(), forceTime);
        m_defaultDisplayMode = timeMode;
    }
}

// ---- presets ----

bool HxDeviceFamily12::loadPreset(HxMidiData preset)
{
    return applyPreset(preset);
}

bool HxDeviceFamily12::applyPreset(const HxMidiData& preset)
{
    if (preset.isEmpty() || !m_preset || !m_effects) {
        return false;
    }
    // Tried on a spare buffer first: a refused preset must leave the edit buffer
    // whole, or a caller could store an empty or half-written one.
    const std::unique_ptr<HxPresetBufferBase> trial = createPresetBuffer();
    if (!trial || !trial->loadPreset(preset)) {
        qCWarning(hxlib_errors) << "Preset refused, edit buffer kept";
        return false;
    }
    if (trial->effectType() >= HxEffectTypeCount) {
        qCWarning(hxlib_errors) << "Preset refused, no effect type" << trial->effectType()
                                << "- edit buffer kept";
        return false;
    }
    HxIFrontPanel* panel = frontPanel();
    if (panel) {
        panel->finishAssignments();
    }
    if (!m_preset->storedMessage().isEmpty()) {
        m_effects->loadFromPreset(*m_preset);
        m_preset->clearStoredMessage();
    }
    if (!m_preset->loadPreset(preset)) {
        return false;
    }
    forgetLastChange();
    m_effectType = static_cast<quint32>(m_preset->effectType());
    for (int i = 0; i < m_effects->knobCount(); ++i) {
        setPanelControl(i, m_preset->getPresetKnobValue(i));
    }
    m_effects->updateKnobs(*m_preset, false);
    m_currentParam = noParam;
    if (panel) {
        setPanelControl(encoderKind, panel->deviceTypeToGuiType(typeIndex()));
    }
    presetGuiUpdated();

    const HxPresetDescription& desc = connection().presetDescription();
    const int number = m_preset->storedMessage().get14(static_cast<int>(desc.numberOffset), -1);
    m_presetLed = number >= 0 && desc.presetsPerBank > 0 ? number % desc.presetsPerBank : -1;
    if (panel) {
        panel->setLedsOff();
        panel->setLed(m_presetLed, 8, 0.5);
    }
    showNameOrTime(false);
    pushParamsToPanel();
    emit uiMsg(2, 0);
    return true;
}

void HxDeviceFamily12::pushParamsToPanel()
{
    HxIFrontPanel* panel = frontPanel();
    if (!panel || !m_preset || !m_effects) {
        return;
    }
    forgetLastChange();
    m_suppressFeedback = true;
    const int type = typeIndex();
    const int pot0 = m_effects->altParamInfo(0).paramIndex;
    const int pot1 = m_effects->altParamInfo(1).paramIndex;
    for (int i = 0; isEffectTypeValid() && i <= m_effects->lastParamIndex(type); ++i) {
        if (panel->isSlotSkipped(type, i)) {
            continue;
        }
        const ParamDesc* desc = m_effects->paramDesc(m_preset->effectType(), i);
        const double fraction =
            desc && desc->max ? static_cast<double>(m_preset->effectParam(i)) / desc->max : 0.0;
        panel->setControlValue({type, i}, fraction, i == pot0, i == pot1);
    }
    m_suppressFeedback = false;
    panel->loadExpAssignment(m_preset->presetSysex());
}

void HxDeviceFamily12::onMidiDataDropped(const HxMidiDataList_t& list)
{
    const int product = productId();
    if (!frontPanel() || product < 1 || product > 3) {
        return;
    }
    const QString productKey = QStringLiteral("120%1").arg(product);
    for (const HxMidiData& md : list) {
        const QString hex = md.toHexString();
        if (!hex.contains(QLatin1String("000155")) || !hex.contains(productKey)) {
            continue;
        }
        if (hex.contains(QLatin1String("F00001554211F7")) &&
            hex.contains(QLatin1String("F00001554201F7"))) {
            emit firmwareDrop(md);
            continue;
        }
        if (md.size() == 650 && (md.at(6) == 0x62 || md.at(6) == 0x65)) {
            if (m_preset && md == m_preset->storedMessage()) {
                break;
            }
            if (loadPreset(md)) {
                emit editBufferChanged(true);
            }
        }
    }
}

void HxDeviceFamily12::onExpAssignmentData(const HxMidiData& data)
{
    if (!m_preset || !m_effects) {
        return;
    }
    if (data.isEmpty()) {
        for (int i = 0; i < m_effects->knobCount(); ++i) {
            setPanelControl(i, m_preset->getPresetKnobValue(i));
        }
        return;
    }
    if (data.matches("F0 00 01 55 14")) {
        // One byte from byte 6 on for each knob but the expression knob.
        const int knobs = m_effects->knobCount() - m_table.expPreviewKnobReduction;
        const int bytes = knobs > expressionKnob ? knobs - 1 : knobs;
        if (data.size() < 6 + bytes) {
            qCDebug(hxlib_dbg) << "Expression preview too short:" << data.size();
            return;
        }
        int pos = 6;
        for (int i = 0; i < knobs; ++i) {
            if (i != expressionKnob) {
                setPanelControl(i, data.at(pos++));
            }
        }
        return;
    }
    // The preset holds sixteen assignment bytes.
    constexpr int assignmentCount = 16;
    if (data.size() > assignmentCount) {
        qCWarning(hxlib_errors) << "Expression assignment data of" << data.size() << "bytes, only"
                                << assignmentCount << "taken";
    }
    for (int i = 0; i < std::min(data.size(), assignmentCount); ++i) {
        m_preset->setExpAssignment(i, data.at(i));
    }
    emit editBufferChanged(true);
}

// ---- front-panel changes ----

void HxDeviceFamily12::sendCc(int cc, int value)
{
    QByteArray bytes(3, '\0');
    bytes[0] = static_cast<char>(0xB0 | (m_channel & 0x0F));
    bytes[1] = static_cast<char>(cc & 0x7F);
    bytes[2] = static_cast<char>(value & 0x7F);
    emitMidi(HxMidiData(bytes));
}

void HxDeviceFamily12::sendButton(int cc)
{
    const int status = 0xB0 | (connection().midiIdentity().channel() & 0x0F);
    HxMidiData down;
    down.format(QStringLiteral("vv vv 00"), status, cc & 0x7F);
    qCDebug(hxlib_dbg).noquote() << QStringLiteral("BTN DOWN: ") + down.toHexString(' ');
    emitMidi(down);
    HxMidiData up;
    up.format(QStringLiteral("vv vv 7F"), status, cc & 0x7F);
    qCDebug(hxlib_dbg).noquote() << QStringLiteral("BTN UP: ") + up.toHexString(' ');
    emitMidi(up);
}

HxControlMap HxDeviceFamily12::controlMap() const
{
    HxControlMap map;
    for (quint32 i = 0; i < 8; ++i) {
        map.pots << (i << 24);
        map.encoders << (0x20000000 + (i << 24));
    }
    for (quint32 i = 0; i < 16; ++i) {
        map.switches << (0x10000000 + (i << 24));
        map.altParams << (0x28000000 + (i << 24));
    }
    for (quint8 cc : m_table.knobControllers) {
        map.knobControllers << cc;
    }
    return map;
}

int HxDeviceFamily12::knobCc(int index) const
{
    const QVector<int> controllers = controlMap().knobControllers;
    const int i = index & 0xFF;
    if (i >= controllers.size()) {
        qCWarning(hxlib_errors) << "No controller for knob" << index;
        return 255;
    }
    return controllers.at(i);
}

QString HxDeviceFamily12::controlName(int index)
{
    if (index < 16) {
        return QStringLiteral("pot_%1").arg(index);
    }
    if (index < 32) {
        return QStringLiteral("sw_%1").arg(index - 16);
    }
    if (index < 40) {
        return QStringLiteral("enc_%1").arg(index - 32);
    }
    return QStringLiteral("alt_%1").arg(index - 40);
}

bool HxDeviceFamily12::isAltParamCc(int cc) const
{
    return cc >= m_table.altCcFirst && cc <= m_table.altCcLast;
}

bool HxDeviceFamily12::isHiddenControl(int index) const
{
    return m_table.isHiddenKnob(index);
}

void HxDeviceFamily12::applyPotAssignments(HxPresetBufferBase&, EffectTypeRecord*) {}

int HxDeviceFamily12::sendAltParam(int type, int param, int pot)
{
    HxIFrontPanel* panel = frontPanel();
    if (!panel || !m_preset || !m_effects) {
        return -1;
    }
    const int taken = panel->takeKnobAssignment(type, param, pot);
    if (taken == -1) {
        return -1;
    }
    if (taken < 0 || taken >= m_effects->assignablePotCount()) {
        qCWarning(hxlib_errors) << "Knob assignment to pot" << taken << "refused";
        return -1;
    }
    m_preset->setPotParam(taken, param);
    m_effects->updateKnobs(*m_preset, false);
    HxMidiData md;
    md.format(QStringLiteral("F0 00 01 55 12 vv 6E vv vv F7"), productId(), taken, param);
    emitMidi(md);
    emit editBufferChanged(true);
    return taken;
}

bool HxDeviceFamily12::isRepeatedChange(const HxCtrlValue& change)
{
    if (m_haveLastChange && change == m_lastChange) {
        return true;
    }
    m_lastChange = change;
    m_haveLastChange = true;
    return false;
}

void HxDeviceFamily12::onGuiControlChanged(HxCtrlValue& change)
{
    if (isRepeatedChange(change)) {
        return;
    }
    int remembered = noParam;
    if (altParamUpdateIfNeeded(change)) {
        setDeepEditDisplay(change);
        if (m_suppressFeedback) {
            return;
        }
        // Without a preset there is no type to assign from; the change waits in the ring.
        const int pot =
            isEffectTypeValid() ? sendAltParam(typeIndex(), change.index, change.potIndex) : -1;
        if (pot != -1) {
            change.potIndex = pot;
            if (pot == 0) {
                change.altParam1 = m_effects->altParamInfo(0);
                change.isP1 = true;
            } else {
                change.altParam2 = m_effects->altParamInfo(1);
                change.isP2 = true;
            }
            remembered = change.index;
        }
        const int potKnob = change.isP1   ? m_effects->potKnobIndex(0)
                            : change.isP2 ? m_effects->potKnobIndex(1)
                                          : -1;
        int cc = change.cc;
        int value = change.rawValue();
        if (isEffectTypeValid() && potKnob >= 0 && potKnob != 255 && mapAltCc(cc, value)) {
            change.setFromParam(QStringLiteral("pot"), potKnob, value, 0, 127, change.panel);
            change.cc = static_cast<quint8>(cc);
            if (HxIFrontPanel* panel = frontPanel()) {
                panel->setCtrlValueByName(QStringLiteral("pot_%1").arg(potKnob),
                                          static_cast<quint32>(value));
            }
        }
    } else if (change.isAssignablePot()) {
        if (m_preset) {
            remembered = m_preset->potParam(change.potIndex);
        }
    } else if (change.prefix == QLatin1String("enc") && change.subControl == QLatin1String("btn")) {
        sendButton(encoderButtonCc);
        stopDisplayTimer(HxDisplayTimers::PotParamDisp);
        stopDisplayTimer(HxDisplayTimers::PotParamValDisp);
        return;
    } else if (change.prefix == QLatin1String("led")) {
        sendButton(change.index == 0 ? 80 : change.index == 1 ? 82 : 81);
        return;
    }
    quint32 event = 0;
    if (eventForControl(change, event)) {
        pushEvent(event);
        processEvents();
    }
    if (remembered != noParam && isEffectTypeValid()) {
        refreshParamControl(typeIndex(), remembered, true);
    }
}

bool HxDeviceFamily12::altParamUpdateIfNeeded(HxCtrlValue& change)
{
    if (!change.isDeepEdit()) {
        return false;
    }
    if (!isEffectTypeValid() || !m_effects) {
        qCWarning(hxlib_errors) << "Error, altParamUpdateIfNeeded - effect type out of range";
        return true;
    }
    const int type = typeIndex();
    change.panel = type;
    change.altParam1 = m_effects->altParamInfo(0);
    change.altParam2 = m_effects->altParamInfo(1);
    const int last = m_effects->lastParamIndex(type);
    if (change.index > last || change.index < 0) {
        qCWarning(hxlib_errors).noquote()
            << QStringLiteral("alt param idx (%1) out of range for etype %2")
                   .arg(change.index)
                   .arg(type);
        change.index = change.index < 0 ? 0 : last;
    }
    change.max = m_effects->valueCount(type, change.index);
    if (const ParamDesc* desc = m_effects->paramDesc(type, change.index)) {
        change.cc = static_cast<quint8>(desc->controller);
    }
    change.isP1 = change.index == change.altParam1.paramIndex;
    change.isP2 = change.index == change.altParam2.paramIndex;
    return true;
}

QString HxDeviceFamily12::paramValueText(int type, int param, int valueIndex) const
{
    if (!m_effects) {
        return QString();
    }
    const int last = m_effects->lastParamIndex(type);
    if (last < 0) {
        return QString();
    }
    const ParamDesc* desc = m_effects->paramDesc(type, std::min(param, last));
    return desc ? desc->valueText(valueIndex) : QString();
}

void HxDeviceFamily12::setDeepEditDisplay(const HxCtrlValue& change)
{
    const QString text = paramValueText(change.panel, change.index, change.rawValue());
    if (text.isNull()) {
        qCWarning(hxlib_errors).noquote()
            << QStringLiteral("setDeepEditDisplay ERROR ") + change.toDebugString() +
                   QStringLiteral(" effect type:") + QString::number(m_effectType);
        return;
    }
    if (HxIFrontPanel* panel = frontPanel()) {
        panel->setPanelDisplay({change.panel, change.index}, text);
    }
}

bool HxDeviceFamily12::mapAltCc(int& cc, int& value) const
{
    if (!m_effects) {
        return false;
    }
    for (int i = 0; i < m_effects->assignablePotCount(); ++i) {
        const HxAltParamInfo info = m_effects->altParamInfo(i);
        // A pot without a parameter has controller 255 and no maximum.
        if (info.paramIndex < 0 || info.paramController != cc || info.maxValue == 0) {
            continue;
        }
        cc = m_effects->potController(i);
        value = static_cast<int>(std::trunc(static_cast<double>(value) / info.maxValue * 127.0));
        return true;
    }
    return false;
}

bool HxDeviceFamily12::eventForControl(const HxCtrlValue& change, quint32& event) const
{
    const HxControlMap map = controlMap();
    const int slot = change.index;
    const int raw = change.rawValue();
    auto code = [&](const QVector<quint32>& codes, int value) {
        if (slot < 0 || slot >= codes.size()) {
            qCWarning(hxlib_errors).noquote()
                << QStringLiteral("No control %1 %2, change dropped").arg(change.prefix).arg(slot);
            return false;
        }
        event = codes.at(slot) | (static_cast<quint32>(value) & 0xFF);
        return true;
    };
    const QString& prefix = change.prefix;
    if (prefix == QLatin1String("pot")) {
        return code(map.pots, raw);
    }
    if (prefix == QLatin1String("sw")) {
        return code(map.switches, raw);
    }
    if (prefix == QLatin1String("enc")) {
        return code(map.encoders,
                    ((raw + 7) % HxEffectTypeCount + HxEffectTypeCount) % HxEffectTypeCount);
    }
    if (prefix == QLatin1String("alt") || prefix == QLatin1String("cmn")) {
        return code(map.altParams, raw);
    }
    if (prefix == QLatin1String("RELAY")) {
        event = HxEventRing::make(relayKind, raw, false);
        return true;
    }
    qCDebug(hxlib_dbg).noquote() << QStringLiteral("Control change not handled: ") +
                                        change.toDebugString();
    return false;
}

bool HxDeviceFamily12::pushEvent(quint32 event)
{
    return m_ring.push(event);
}

bool HxDeviceFamily12::processEvents()
{
    while (!m_ring.isEmpty()) {
        if (m_effectType == noEffectType) {
            return false;
        }
        const quint32 event = m_ring.take();
        const int kind = HxEventRing::kindOf(event);
        const int value = HxEventRing::valueOf(event);
        const bool fromPedal = HxEventRing::isFromPedal(event);
        if (fromPedal) {
            // The pedal moved something: the panel's next report of the old
            // position is a change again.
            forgetLastChange();
        }
        if (HxIFrontPanel* panel = frontPanel()) {
            panel->resetKnobAssigner(kind >= firstAltKind && kind <= lastAltKind);
        }
        if (kind <= lastKnobKind) {
            knobEvent(kind, value, fromPedal);
        } else if (kind <= lastSwitchKind) {
            // Footswitches change nothing the model keeps.
        } else if (kind <= lastEncoderKind) {
            if (m_table.defersEffectType) {
                m_heldPresetNumber = presetNumber();
                m_heldEvent = event;
                m_encoderHoldoff.start();
                HxIFrontPanel* panel = frontPanel();
                if (fromPedal && panel) {
                    const int v = std::min(value, HxEffectTypeCount - 1);
                    setPanelControl(encoderKind, panel->deviceTypeToGuiType(valueToType(v)));
                }
            } else {
                encoderEvent(value, kind, fromPedal);
            }
        } else if (kind <= lastAltKind) {
            altParamEvent(kind - firstAltKind, value, fromPedal);
        } else {
            displayMessageEvent(kind);
        }
    }
    return true;
}

void HxDeviceFamily12::knobEvent(int index, int value, bool fromPedal)
{
    if (!m_preset || !m_effects || index < 0 || index >= m_effects->knobCount() ||
        index >= HxPedalModelTable::knobCount) {
        qCWarning(hxlib_errors) << "No knob" << index << "- event dropped";
        return;
    }
    if (index == expressionKnob) {
        requestEditBuffer();
        return;
    }
    if (HxIFrontPanel* panel = frontPanel()) {
        if (panel->applyKnobToExpAssignment(index, value)) {
            return;
        }
    }
    m_preset->setPresetKnobValue(index, value);
    if (index == 0) {
        m_nameDisplay = false;
        if (fromPedal) {
            setPanelControl(0, value);
        } else {
            sendCc(knobCc(0), value);
        }
        if (!hasFeature(5)) {
            requestEditBuffer();
        }
        return;
    }
    emit editBufferChanged(true);
    for (int pot = 0; pot < m_effects->assignablePotCount(); ++pot) {
        if (index == m_effects->potKnobIndex(pot)) {
            applyAssignablePot(typeIndex(), value, pot, fromPedal);
            if (!fromPedal) {
                sendCc(knobCc(index), value);
            }
            return;
        }
    }
    if (fromPedal) {
        setPanelControl(index, value);
    } else {
        sendCc(knobCc(index), value);
    }
}

void HxDeviceFamily12::applyAssignablePot(int type, int value, int pot, bool fromPedal)
{
    stopDisplayTimer(HxDisplayTimers::Globals);
    m_nameDisplay = true;
    m_currentParam = m_preset->potParam(pot);
    const bool showingThisPot =
        (m_displayMode == paramNameMode || m_displayMode == paramValueMode) && pot == m_lastPot;
    if (!showingThisPot) {
        startDisplayTimer(HxDisplayTimers::PotParamDisp);
        stopDisplayTimer(HxDisplayTimers::PotParamValDisp);
        m_displayMode = paramNameMode;
        updateDisplay();
    }
    if (fromPedal) {
        setPanelControl(m_effects->potKnobIndex(pot), value);
    }
    m_lastPot = pot;
    const ParamDesc* desc = m_effects->paramDesc(type, m_currentParam);
    if (!desc) {
        qCWarning(hxlib_errors) << "Pot" << pot << "carries no parameter of effect type" << type;
        return;
    }
    const int scaled = static_cast<int>(((desc->max + 1) * static_cast<unsigned>(value)) >> 7);
    propagateSharedParam(m_effects->value(type, m_currentParam), m_currentParam, type);
    if (m_effects->value(type, m_currentParam) != scaled) {
        m_effects->setValue(type, m_currentParam, scaled);
        m_preset->setEffectParam(m_currentParam, scaled);
        if (fromPedal) {
            refreshParamControl(type, m_currentParam, true);
        }
        updateDisplay();
    }
}

void HxDeviceFamily12::propagateSharedParam(int value, int param, int type)
{
    const int d = m_effects->lastParamIndex(type) - m_effects->sharedTailOffset();
    if (!(d < param && param <= d + m_effects->assignablePotCount())) {
        return;
    }
    for (int t = 0; t < HxEffectTypeCount; ++t) {
        m_effects->setValue(
            t, param - d + m_effects->lastParamIndex(t) - m_effects->sharedTailOffset(), value);
    }
}

void HxDeviceFamily12::encoderEvent(int value, int kind, bool fromPedal)
{
    qCDebug(hxlib_dbg).noquote() << QStringLiteral("DATA: %1 id: %2").arg(value).arg(kind);
    m_fetchPresetNumber = presetNumber();
    const int type = applyEffectType(std::min(value, HxEffectTypeCount - 1), fromPedal);
    if (fromPedal) {
        if (isDrevon()) {
            emit uiMsg(1, 1);
        }
    } else {
        HxMidiData md;
        md.format(QStringLiteral("vv vv vv"), 0xB0 | (m_channel & 0x0F), effectTypeCc,
                  typeToValue(type));
        emitMidi(md);
    }
    emit editBufferChanged(true);
    if (!isDrevon()) {
        m_fetchHoldoff.start();
    }
}

int HxDeviceFamily12::applyEffectType(int value, bool fromPedal)
{
    const int type = fromPedal ? valueToType(value) : value;
    m_effectType = static_cast<quint32>(type);
    m_preset->setEffectType(type);
    m_effects->updateKnobs(*m_preset, false);
    for (int i = 0; i <= m_effects->lastParamIndex(type); ++i) {
        // A value of the table is an index of its texts, so at most max.
        const int v = std::clamp(m_effects->value(type, i), 0,
                                 std::max(0, m_effects->valueCount(type, i) - 1));
        m_preset->setEffectParam(i, v);
    }
    applyPotAssignments(*m_preset, m_effects->effectRecord(type));
    m_displayMode = m_defaultDisplayMode;
    updateDisplay();
    if (fromPedal) {
        if (HxIFrontPanel* panel = frontPanel()) {
            setPanelControl(encoderKind, panel->deviceTypeToGuiType(type));
        }
    }
    pushParamsToPanel();
    return type;
}

void HxDeviceFamily12::altParamEvent(int param, int value, bool fromPedal)
{
    const int type = typeIndex();
    if (!isEffectTypeValid() || param > m_effects->lastParamIndex(type)) {
        qCWarning(hxlib_errors) << "bad alt for effect type: " << type << param;
        return;
    }
    if (value < m_effects->valueCount(type, param)) {
        m_preset->setEffectParam(param, value);
        m_effects->setValue(type, param, value);
        emit editBufferChanged(true);
    }
    if (fromPedal) {
        refreshParamControl(type, param, true);
    } else if (const ParamDesc* desc = m_effects->paramDesc(type, param)) {
        sendCc(static_cast<int>(desc->controller), value);
    } else {
        qCWarning(hxlib_errors) << "bad alt for effect type: " << type << param;
    }
}

int HxDeviceFamily12::potOfParam(int param) const
{
    if (m_effects->altParamInfo(0).paramIndex == param) {
        return 0;
    }
    if (m_effects->altParamInfo(1).paramIndex == param) {
        return 1;
    }
    return -1;
}

void HxDeviceFamily12::refreshParamControl(int type, int param, bool suppress)
{
    HxIFrontPanel* panel = frontPanel();
    if (!panel || !m_preset || !m_effects) {
        return;
    }
    const int v = m_preset->effectParam(param);
    const ParamDesc* desc = m_effects->paramDesc(m_preset->effectType(), param);
    const double fraction = desc && desc->max ? static_cast<double>(v) / desc->max : 0.0;
    const bool saved = m_suppressFeedback;
    m_suppressFeedback = suppress;
    sendAltParam(typeIndex(), param, potOfParam(param));
    panel->setControlValue({type, param}, fraction, m_effects->altParamInfo(0).paramIndex == param,
                           m_effects->altParamInfo(1).paramIndex == param);
    m_suppressFeedback = saved;
}

void HxDeviceFamily12::setPanelControl(int index, int value)
{
    HxIFrontPanel* panel = frontPanel();
    if (!panel) {
        return;
    }
    const QString name = controlName(index);
    if (name.contains(QLatin1String("pot"))) {
        panel->setCtrlValueByName(name, static_cast<quint32>(value));
    } else if (name == QLatin1String("enc_0")) {
        panel->setEffectType(value, true);
    } else if (!isHiddenControl(index)) {
        qCWarning(hxlib_errors).noquote()
            << QStringLiteral("WARNNING: Control %1 was not found. Possible GUI object name issue")
                   .arg(name);
    }
}

void HxDeviceFamily12::on_encoderDispatchHoldoff()
{
    if (m_heldEvent != -1 && presetNumber() == m_heldPresetNumber) {
        const quint32 event = static_cast<quint32>(m_heldEvent);
        encoderEvent(HxEventRing::valueOf(event), HxEventRing::kindOf(event),
                     HxEventRing::isFromPedal(event));
    }
    m_heldEvent = -1;
}

void HxDeviceFamily12::on_fetchEditbufferAfterEncChangeHoldoff()
{
    if (presetNumber() == m_fetchPresetNumber) {
        emit uiMsg(1, 1);
    }
}

// ---- pedal messages ----

void HxDeviceFamily12::midiIn(HxMidiData md)
{
    if (md.bytes() == m_lastMidiIn.bytes()) {
        return;
    }
    deviceMidiIn(md.bytes());
    processEvents();
    m_lastMidiIn = md;
}

void HxDeviceFamily12::deviceMidiIn(const QByteArray& bytes)
{
    if (bytes.isEmpty()) {
        return;
    }
    const HxMidiData md(bytes);
    const int ch = m_channel & 0x0F;
    const int status = md.at(0);
    if (md.size() <= 3) {
        if (md.size() == 2 && status == (0xC0 | ch)) {
            programChangeIn(md.at(1) & 0x7F);
        } else if (md.size() == 3 && status == (0xB0 | ch)) {
            const int cc = md.at(1) & 0x7F;
            if (cc == allNotesOffCc) {
                if (!hasFeature(5)) {
                    requestEditBuffer();
                }
            } else {
                handleControlChange(cc, md.at(2));
            }
        } else if (md.size() == 3 && (status == (0x90 | ch) || status == (0x80 | ch))) {
            MIDI_note(status & 0xF0, md.at(1), md.at(2));
        }
        return;
    }

    const HxPresetDescription& desc = connection().presetDescription();
    HxIFrontPanel* panel = frontPanel();
    if (md.matches("F0 00 01 55 14 0201")) {
        // Heel or toe byte of one parameter, forwarded by the device worker.
        if (md.size() < 11) {
            qCWarning(hxlib_errors) << "Expression assignment report too short, ignored";
            return;
        }
        const int param = md.get14(7, -1);
        constexpr int assignmentCount = 16;
        if (param < 0 || param >= assignmentCount) {
            qCWarning(hxlib_errors) << "Expression assignment of parameter" << param << "refused";
            return;
        }
        if (panel && m_preset) {
            panel->setExpAssignmentValue(param, md.at(9), md.at(10) != 0);
            m_preset->setExpAssignmentBlock(panel->expAssignmentData().bytes());
            emit editBufferChanged(true);
        }
    } else if (md.matches("F0 00 01 55 12 .. 6C F7")) {
        requestGlobals();
    } else if (md.matches("F0 00 01 55 12 .. 6B .. 00")) {
        if (HxFam12GlobalParams* globals = globalParams()) {
            globals->setGlobalsDump(md);
        }
    } else if (md.matches("F0 00 01 55 14 0202")) {
        // Edit-buffer changes reach the editor, not the model.
    } else if (md.matches("F0 00 01 55 12 .. 61 .. F7")) {
        if (panel && md.size() > 7) {
            panel->setLedsOff();
            setPresetLed(md.at(7) == 0);
        }
    } else if (md.matches(desc.displayModePattern, true) && md.size() > 7) {
        displayModeNotice(md.at(7));
    } else if (md.matches("F0 00 01 55 12 .. 36 .. .. F7")) {
        savedToLocation(md);
    } else if (md.matches(desc.timeMessagePattern, true)) {
        handleTimeMessage(bytes);
    } else {
        handleDeviceSysex(bytes);
    }
}

void HxDeviceFamily12::programChangeIn(int program)
{
    const HxPresetDescription& desc = connection().presetDescription();
    const int n = 128 * m_bank + program;
    qCDebug(hxlib_dbg) << "PROGRAM CHANGE to preset" << n;
    // The bank comes from the pedal as well: a number past the preset table
    // would select a row that does not exist.
    if (m_bank == 255 || n >= desc.presetCount || desc.presetsPerBank <= 0) {
        qCWarning(hxlib_errors).noquote()
            << QStringLiteral("Program change refused: preset %1 outside the %2 presets of %3")
                   .arg(n)
                   .arg(desc.presetCount)
                   .arg(desc.productName);
        return;
    }
    emit programChange(n / desc.presetsPerBank, n % desc.presetsPerBank, n);
}

void HxDeviceFamily12::displayModeNotice(int mode)
{
    const int previous = m_pedalDisplayMode;
    m_pedalDisplayMode = mode;
    if (mode == 1) {
        m_nameDisplay = true;
        emit setNameDisplayMode(true);
    } else if (mode == 0) {
        m_nameDisplay = false;
        emit setNameDisplayMode(false);
    }
    if (showDefaultDisplay()) {
        qCDebug(hxlib_verbose) << "Display mode" << mode;
        if (HxIFrontPanel* panel = frontPanel()) {
            panel->updateHeelToeButtons(previous, mode);
        }
    }
    if ((previous == heelSetMode || previous == toeSetMode) && mode == 3) {
        emit uiMsg(2, 0);
    }
}

void HxDeviceFamily12::savedToLocation(const HxMidiData& md)
{
    const HxPresetDescription& desc = connection().presetDescription();
    const int n = md.get14(7, -1);
    if (n < 0) {
        return;
    }
    if (n >= desc.presetCount) {
        qCWarning(hxlib_errors) << "Saved-to notice for preset" << n << "refused";
        return;
    }
    const HxMidiData edit = m_preset ? m_preset->presetSysex() : HxMidiData();
    if (edit.isEmpty()) {
        qCDebug(hxlib_dbg) << "Saved-to notice without an edit buffer ignored";
        return;
    }
    const int m = edit.get14(static_cast<int>(desc.numberOffset), -1);
    if (n == m) {
        emit editBufferChanged(false);
        return;
    }
    emit savePresetInTable(QStringLiteral("Saved %1 to new location %2")
                               .arg(desc.locationName(m), desc.locationName(n)),
                           desc.withPresetNumber(edit, n));
}

void HxDeviceFamily12::handleControlChange(int cc, int value)
{
    value &= 0x7F;
    if (cc == editBufferCc) {
        requestEditBuffer();
    }
    mapAltCc(cc, value);
    if (!isAltParamCc(cc)) {
        handleCc(cc, value);
    } else if (!handleAltCc(typeIndex(), cc, value)) {
        qCWarning(hxlib_errors).noquote()
            << QStringLiteral("Alt param controller not handled: %1 %2 %3")
                   .arg(m_effectType)
                   .arg(cc)
                   .arg(value);
    }
}

bool HxDeviceFamily12::handleAltCc(int type, int cc, int value)
{
    if (!m_effects || !m_preset) {
        return false;
    }
    for (int i = 0; i <= m_effects->lastParamIndex(type); ++i) {
        const ParamDesc* desc = m_effects->paramDesc(type, i);
        if (!desc) {
            qCWarning(hxlib_errors) << "Effect param null for " << type << " and param " << i;
            continue;
        }
        if (static_cast<int>(desc->controller) == cc && value >= 0 &&
            static_cast<unsigned>(value) <= desc->max) {
            forgetLastChange();
            m_currentParam = i;
            m_effects->setValue(type, i, value);
            m_preset->setEffectParam(i, value);
            refreshParamControl(type, i, true);
            m_displayMode = valueMode;
            updateDisplay();
            return true;
        }
    }
    qCWarning(hxlib_errors).noquote() << QStringLiteral("Alt CC#%1 was not found ").arg(cc);
    return false;
}

void HxDeviceFamily12::handleCc(int cc, int value)
{
    handleCcFromTable(cc, value);
}

void HxDeviceFamily12::handleCcFromTable(int cc, int value)
{
    const HxCcRow* row = m_table.ccRow(cc);
    if (!row) {
        return;
    }
    switch (row->action) {
    case HxCcRow::Bank:
        if (value <= m_table.bankMax) {
            m_bank = static_cast<quint8>(value);
        }
        break;
    case HxCcRow::Knob:
        pushEvent(HxEventRing::make(row->target, value, true));
        break;
    case HxCcRow::Encoder:
        pushEvent(HxEventRing::make(
            encoderKind, m_table.clampsEncoder ? std::min(value, HxEffectTypeCount - 1) : value,
            true));
        break;
    case HxCcRow::Switch:
        pushEvent(HxEventRing::make(row->target, value >= 64 ? 1 : 0, true));
        break;
    }
}

void HxDeviceFamily12::handleTimeMessage(const QByteArray& bytes)
{
    if (!hasFeature(2) || !m_preset) {
        return;
    }
    const HxMidiData md(bytes);
    float value = 0.0f;
    if (hasFeature(3)) {
        value = connection().presetDescription().timeValue(md);
    } else {
        if (md.size() < 12) {
            return;
        }
        quint32 whole = 0;
        for (int i = 7; i < 12; ++i) {
            whole = (whole << 7) | (md.at(i) & 0x7Fu);
        }
        value = static_cast<float>(whole);
    }
    if (!timeDiffers(value, m_lastTime)) {
        return;
    }
    m_lastTime = value;
    const HxMidiData before = m_preset->presetSysex();
    m_preset->setTimeValue(value);
    const HxMidiData after = m_preset->presetSysex();
    qCDebug(hxlib_dbg).noquote() << QStringLiteral("PRESET DIFF: ") +
                                        before.compare(after).join(QLatin1Char(' '));
    emit editBufferChanged(true);
    showTime(value, true);
}

void HxDeviceFamily12::remapParamPot(const QByteArray& bytes)
{
    const HxMidiData md(bytes);
    if (!md.matches("F0 00 01 55 12 .. 6D .. .. F7") || md.size() < 10 || !m_preset || !m_effects) {
        return;
    }
    const int param = md.at(7);
    const int pot = md.at(8);
    if (pot >= m_preset->assignablePotCount() || !isEffectTypeValid() ||
        param > m_effects->lastParamIndex(typeIndex())) {
        qCWarning(hxlib_errors) << "Pot remap refused: parameter" << param << "pot" << pot;
        return;
    }
    const int old = m_preset->potParam(pot);
    m_preset->setPotParam(pot, param);
    m_effects->updateKnobs(*m_preset, false);
    qCDebug(hxlib_dbg).noquote()
        << QStringLiteral("Remapping param pot: %1 %2").arg(pot).arg(param);
    if (old == m_currentParam) {
        m_currentParam = param;
    }
}

int HxDeviceFamily12::potDefaultFor(int param) const
{
    const int type = typeIndex();
    return param > m_effects->lastParamIndex(type) - m_effects->fixedTailCount() ? 0 : param;
}

// ---- display ----

void HxDeviceFamily12::setPresetLed(bool on)
{
    HxIFrontPanel* panel = frontPanel();
    if (panel && m_presetLed != -1) {
        panel->setLed(m_presetLed, 8, on ? 0.5 : 0.0);
    }
}

void HxDeviceFamily12::showPresetName()
{
    m_lastTime = -1.0f;
    HxIFrontPanel* panel = frontPanel();
    if (!panel || !m_preset) {
        return;
    }
    panel->setDisp(connection().presetDescription().presetName(m_preset->presetSysex()));
}

void HxDeviceFamily12::showTime(float value, bool force)
{
    HxIFrontPanel* panel = frontPanel();
    if (!panel || panel->fidPid() == 0) {
        return;
    }
    if (!force && !timeDiffers(value, m_lastTime)) {
        return;
    }
    m_lastTime = value;
    QString text;
    if (m_timeAsTempo) {
        text = bpmText(value);
    } else if (isKelvane()) {
        text = rateText(value);
    } else if (isOstrel()) {
        text = ostrelTimeText(value, typeIndex());
    } else {
        text = millisecondsText(value);
    }
    panel->setDisp(text);
}

bool HxDeviceFamily12::showDefaultDisplay()
{
    switch (m_pedalDisplayMode) {
    case 0:
    case 1:
        showNameOrTime(false);
        return true;
    case 2:
    case 3:
    case 4:
        if (HxIFrontPanel* panel = frontPanel()) {
            if (!panel->isExpanded()) {
                panel->toggelExpandedGUI();
            }
        }
        return true;
    default:
        return false;
    }
}

void HxDeviceFamily12::updateDisplay()
{
    stopDisplayTimer(HxDisplayTimers::Scroll);
    HxIFrontPanel* panel = frontPanel();
    const int type = typeIndex();
    const ParamDesc* desc = nullptr;
    if (m_displayMode == valueMode || m_displayMode == paramNameMode ||
        m_displayMode == paramValueMode) {
        if (!isEffectTypeValid() || !m_effects) {
            return;
        }
        desc = m_effects->paramDesc(type, m_currentParam);
        if (!desc) {
            return;
        }
    }
    switch (m_displayMode) {
    case timeMode:
        showTime(timeValue(), false);
        break;
    case nameMode:
    case initialDisplayMode:
        showPresetName();
        break;
    case valueMode:
        if (panel) {
            panel->setDisp(desc->valueText(m_effects->value(type, m_currentParam)));
        }
        m_lastTime = -1.0f;
        qCDebug(hxlib_verbose) << "PARAM_VALUE_DISP";
        break;
    case paramNameMode:
        if (panel) {
            panel->setDisp(desc->displayName());
        }
        m_lastTime = -1.0f;
        break;
    case paramValueMode: {
        startDisplayTimer(HxDisplayTimers::PotParamValDisp);
        const int value = m_effects->value(type, m_currentParam);
        if (value < 0 || static_cast<unsigned>(value) > desc->max) {
            qCWarning(hxlib_errors).noquote()
                << QStringLiteral("value for currentParam OutOfRange currentParam:%1 val:%2 "
                                  "effectType:%3 Dump:\n")
                           .arg(m_currentParam)
                           .arg(value)
                           .arg(type) +
                       m_effects->dumpText(type, false).join(QLatin1Char('\n'));
            break;
        }
        if (panel) {
            panel->setDisp(desc->valueText(value));
        }
        m_lastTime = -1.0f;
        break;
    }
    default:
        break;
    }
}

void HxDeviceFamily12::startDisplayTimer(int index)
{
    qCDebug(hxlib_verbose).noquote()
        << QStringLiteral("Display Timer %1 Starting").arg(HxDisplayTimers::name(index));
    if (!m_timers.start(index)) {
        qCWarning(hxlib_errors) << "No display timer" << index;
        return;
    }
    if (!m_displayTimer.isActive()) {
        qCDebug(hxlib_dbg) << "Display Timer Start";
        m_displayTimer.start();
    }
}

void HxDeviceFamily12::stopDisplayTimer(int index)
{
    m_timers.stop(index);
}

void HxDeviceFamily12::displayTick()
{
    const QVector<quint32> events = m_timers.tick();
    if (!m_timers.anyRunning()) {
        m_displayTimer.stop();
        return;
    }
    for (quint32 event : events) {
        pushEvent(event);
        processEvents();
    }
}

void HxDeviceFamily12::displayMessageEvent(int kind)
{
    switch (kind) {
    case relayKind:
        qCDebug(hxlib_dbg) << "RELAY_MSG";
        break;
    case scrollKind:
        qCDebug(hxlib_dbg) << "F12NAME_SCROLL_MSG";
        stopDisplayTimer(HxDisplayTimers::Scroll);
        qCDebug(hxlib_verbose) << "NAME_SCROLL_MSG";
        break;
    case nameShownKind:
        stopDisplayTimer(HxDisplayTimers::PotParamDisp);
        m_displayMode = paramValueMode;
        updateDisplay();
        break;
    case valueShownKind:
        stopDisplayTimer(HxDisplayTimers::PotParamValDisp);
        stopDisplayTimer(HxDisplayTimers::PotParamDisp);
        m_displayMode = m_defaultDisplayMode;
        updateDisplay();
        break;
    case presetFinishKind:
        qCDebug(hxlib_dbg) << "PRESET_FINISH_MSG";
        stopDisplayTimer(HxDisplayTimers::PresetFinish);
        break;
    case tapKind:
        qCDebug(hxlib_dbg) << "TAP_MSG";
        break;
    default:
        qCDebug(hxlib_dbg).noquote()
            << QStringLiteral("UNKNOWN %1")
                   .arg(static_cast<quint32>(kind) << 24, 8, 16, QLatin1Char('0'));
        break;
    }
}
