#include "engine/KestrelonSystemInformationService.h"

void KestrelonSystemInformationService::addProductInformation (juce::ValueTree&) {}
