// A module for the loader's tests: one entry, by its C name.
extern "C" int tabtransform_sample_answer() {
    return 42;
}
