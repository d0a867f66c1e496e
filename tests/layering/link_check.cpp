// Linked with a whole library and only that library's own dependencies: building it is the check.
int main()
{
    return 0;
}
