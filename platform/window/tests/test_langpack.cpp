// The language library of the window layer's tests: resources only.
