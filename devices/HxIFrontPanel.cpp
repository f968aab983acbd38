/*
 * Passes the parent to QObject; the destructor adds no work of its own.
 */
#include "devices/HxIFrontPanel.h"

HxIFrontPanel::HxIFrontPanel(QObject* parent) : QObject(parent) {}

HxIFrontPanel::~HxIFrontPanel() = default;
