#pragma once

// What every module state header needs.
#include "document/FileStateModel.h"
#include "model/FlexerSectionEnvState.h"
#include "model/FlexerState.h"
#include "model/ModuleEnumTraits.h"
#include "model/ModuleValueTexts.h"
#include "model/TransferState.h"
