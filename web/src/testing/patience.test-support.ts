// Loaded before every Node test file. Waits in the tests are on events: a
// `waitFor` polls until its condition holds and returns at once when it does,
// so a long bound costs a passing test nothing. The library's own default (one
// second) fails a correct test on a machine with two busy cores.
import { configure } from '@testing-library/dom';

configure({ asyncUtilTimeout: 15_000 });
