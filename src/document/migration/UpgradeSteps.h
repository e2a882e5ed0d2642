#pragma once

class ValueTreeAccessor;

/** The document upgrade steps. Each takes the accessor of a document root ("PluginState") of version NN and rewrites
    the tree in place to the layout of version NN + 1. A step never fails and never touches "version" (the chain
    writes it): what it does not find it leaves alone. Runs on the thread that loads the document. */
void translate14To15 (ValueTreeAccessor& root);
void translate15To16 (ValueTreeAccessor& root);
void translate16To17 (ValueTreeAccessor& root);
void translate17To18 (ValueTreeAccessor& root);
void translate18To19 (ValueTreeAccessor& root);
void translate19To20 (ValueTreeAccessor& root);
void translate20To21 (ValueTreeAccessor& root);
void translate21To22 (ValueTreeAccessor& root);
void translate22To23 (ValueTreeAccessor& root);
void translate23To24 (ValueTreeAccessor& root);
void translate24To25 (ValueTreeAccessor& root);
void translate25To26 (ValueTreeAccessor& root);
void translate26To27 (ValueTreeAccessor& root);
void translate27To28 (ValueTreeAccessor& root);
void translate28To29 (ValueTreeAccessor& root);
void translate29To30 (ValueTreeAccessor& root);
void translate30To31 (ValueTreeAccessor& root);
void translate31To32 (ValueTreeAccessor& root);
void translate32To33 (ValueTreeAccessor& root);
void translate33To34 (ValueTreeAccessor& root);
void translate34To35 (ValueTreeAccessor& root);
void translate35To36 (ValueTreeAccessor& root);
void translate36To37 (ValueTreeAccessor& root);
void translate37To38 (ValueTreeAccessor& root);
void translate38To39 (ValueTreeAccessor& root);
void translate39To40 (ValueTreeAccessor& root);
void translate40To41 (ValueTreeAccessor& root);
void translate41To42 (ValueTreeAccessor& root);
void translate42To43 (ValueTreeAccessor& root);
void translate43To44 (ValueTreeAccessor& root);
void translate44To45 (ValueTreeAccessor& root);
void translate45To46 (ValueTreeAccessor& root);
void translate46To47 (ValueTreeAccessor& root);
void translate47To48 (ValueTreeAccessor& root);
void translate48To49 (ValueTreeAccessor& root);
void translate49To50 (ValueTreeAccessor& root);
void translate50To51 (ValueTreeAccessor& root);
void translate51To52 (ValueTreeAccessor& root);
void translate52To53 (ValueTreeAccessor& root);
void translate53To54 (ValueTreeAccessor& root);
void translate54To55 (ValueTreeAccessor& root);
void translate55To56 (ValueTreeAccessor& root);
void translate56To57 (ValueTreeAccessor& root);
void translate57To58 (ValueTreeAccessor& root);
void translate58To59 (ValueTreeAccessor& root);
void translate59To60 (ValueTreeAccessor& root);
void translate60To61 (ValueTreeAccessor& root);
void translate61To62 (ValueTreeAccessor& root);
void translate62To63 (ValueTreeAccessor& root);
void translate63To64 (ValueTreeAccessor& root);
void translate64To65 (ValueTreeAccessor& root);
void translate65To66 (ValueTreeAccessor& root);
void translate66To67 (ValueTreeAccessor& root);
void translate67To68 (ValueTreeAccessor& root);
void translate68To69 (ValueTreeAccessor& root);
void translate69To70 (ValueTreeAccessor& root);
void translate70To71 (ValueTreeAccessor& root);
void translate71To72 (ValueTreeAccessor& root);
void translate72To73 (ValueTreeAccessor& root);
void translate73To74 (ValueTreeAccessor& root);
