#pragma once

#include "devices/EffectTypeRecord.h"
#include "devices/HxAltParamInfo.h"
#include "devices/ParamDesc.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class HxPresetBufferBase;

/// The twelve effect types of one pedal with their parameter descriptors and
/// current values, and what sits on the pedal's assignable pots. Effect types,
/// parameter indexes and pots may come from a preset or the pedal: every
/// operation checks them and refuses, with a log line, what lies past a table.
class HxIEffectDataBuffer
{
public:
    virtual ~HxIEffectDataBuffer();

    /// The controller of an assignable pot (9 or 16; 0 on a pedal without them).
    virtual quint8 potController(int pot) const = 0;
    /// The knob index of an assignable pot (4 or 6; 255 on a pedal without them).
    virtual quint8 potKnobIndex(int pot) const = 0;
    virtual quint8 altParamController(int pot) const = 0;
    virtual quint8 altParamMax(int pot) const = 0;
    virtual int knobCount() const = 0;
    /// -1 for an effect type outside 0..11.
    virtual int lastParamIndex(int type) const = 0;
    /// Null past the type's last parameter. A name-display entry yields the
    /// descriptor after it.
    virtual const ParamDesc* paramDesc(int type, int index) const = 0;
    /// max + 1 of the descriptor, 0 without one.
    virtual int valueCount(int type, int index) const = 0;
    /// -1 for a type or index outside the tables.
    virtual int value(int type, int index) const = 0;
    virtual HxAltParamInfo altParamInfo(int pot) const = 0;
    /// Takes the preset's parameters of its effect type, clamping each to its
    /// maximum (in the preset buffer as well).
    virtual void loadFromPreset(HxPresetBufferBase& preset) = 0;
    virtual void setValue(int type, int index, int value) = 0;
    /// The parameter a pot takes when the type is chosen; false for a pot the
    /// pedal does not have.
    virtual bool setPotDefault(int type, int pot, int param) = 0;
    /// Null for an effect type outside 0..11.
    virtual EffectTypeRecord* effectRecord(int type) = 0;
    /// Rebuilds what sits on each assignable pot; returns the pot count.
    virtual int updateKnobs(HxPresetBufferBase& preset, bool useDefaults) = 0;
    virtual int indexOfName(const QString& name) const = 0;
    virtual void setNameIndex(const QString& name, int index) = 0;
    virtual void paramCallback(int type, int index) const = 0;
    virtual int fixedTailCount() const = 0;
    /// The number of entries every type's list ends with.
    virtual int sharedTailOffset() const = 0;
    virtual int assignablePotCount() const = 0;
    /// One effect type for the log; withoutTexts leaves out the value texts.
    virtual QStringList dumpText(int type, bool withoutTexts) const = 0;
    virtual QJsonObject dumpJson(int type, bool flag) const = 0;

    HxAltParamInfo makeAltParamInfo(int type, int index, quint8 potController) const;

protected:
    QStringList textDump(int product, int type, bool withoutTexts) const;
    QJsonObject jsonDump(int product, int type) const;
};

/// The upper-case name of a pedal's effect type in dumps; empty outside
/// products 1..3 and types 0..11.
QString machineShortName(int product, int type);
