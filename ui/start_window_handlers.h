#pragma once
// Handlers bound by the start window's table.

void StartWindow_Created();
void 安装或卸载按钮_Clicked();
void 访问汉化组贴吧按钮_Clicked();
void 按钮1_Clicked();
