/* The set-up tool: the installation is made already, so it has nothing to tell. */
int main(void)
{
    return 0;
}
