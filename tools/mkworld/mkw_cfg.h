// Sample-world writer of the default settings record "ZR4.CFG".
#pragma once
#include <string>

// Writes root + "ZR4.CFG" (1108 bytes); 0 on success.
int MkwWriteCfg(const std::string &root);
