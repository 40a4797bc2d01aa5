#pragma once
// Handlers bound by the install dialog's table.
#include <cstdint>

void InstallDialog_Created();
bool InstallDialog_MayClose();
void 浏览文件夹按钮_Clicked();
void 安装汉化按钮_Clicked();
void 卸载汉化按钮_Clicked();
void ZIP压缩1_ExtractProgress(std::int32_t percent);
