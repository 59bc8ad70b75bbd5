#pragma once
/** One row of the control's attribute tables and the call that registers
    it with all its properties. Numbers in property texts are written as a
    default-formatted output stream writes them (toText); "default",
    "minvalue" and "maxvalue" are parsed with the attribute's own type. */

#include "platform/maxhost/MaxApi.h"

#include "dsp/common/String.h"

#include <cstddef>

enum class ControlAttributeType
{
    longValue, ///< Max's long; fieldBytes says the width of the field
    float32,
    float64,
    symbol
};

struct ControlAttributeRow
{
    const char* name = nullptr;
    ControlAttributeType type = ControlAttributeType::float32;
    size_t offset = 0;
    int fieldBytes = 8;      ///< longs: 4 or 8
    long flags = 0;
    bool array = false;      ///< an array attribute of arraySize elements
    long arraySize = 0;
    size_t countOffset = 0;  ///< arrays: the 32-bit count field (0: fixed length)
    method getter = nullptr; ///< null: the host's default getter
    method setter = nullptr; ///< null: the host's default setter

    bool clip = false;
    bool useMinimum = true, useMaximum = true;
    double minimum = 0, maximum = 0;
    bool rangeProperties = true; ///< minvalue and maxvalue carry the clip bounds

    olv::String defaultText; ///< empty: no "default" property
    const char* label = nullptr;    ///< translated
    const char* category = nullptr; ///< translated
    const char* style = nullptr;
    const char* units = nullptr;
    olv::String description;
    bool dontreset = false;
};

/** Creates the attribute of the row, adds it to the class and gives it the
    row's properties ("order" comes later, once every attribute exists). */
void orvelverb_control_addattribute (t_class* c, const ControlAttributeRow& row);

/** The text of a number as the attribute's type writes it in a property. */
olv::String orvelverb_control_numbertext (ControlAttributeType type, double value);
