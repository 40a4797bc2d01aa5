/* Stands in for the installer in the signing test: a program that carries a launcher. */
int WinMain(void* instance, void* previous, char* line, int show) {
    (void)instance, (void)previous, (void)line, (void)show;
    return 0;
}
