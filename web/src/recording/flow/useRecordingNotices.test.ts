import { afterEach, describe, expect, it, vi } from 'vitest';

import { resetRecordingNoticesForTest, showRecordingNotices } from './useRecordingNotices';

describe('notices about recordings cut short', () => {
  afterEach(() => resetRecordingNoticesForTest());

  it('shows each text the program gives, once per page', async () => {
    const take = vi.fn(() => Promise.resolve(['The recording "A" was cut short.', '', 7, 'The recording "B" was cut short.']));
    const show = vi.fn();
    await showRecordingNotices(take, show);
    await showRecordingNotices(take, show);
    expect(take).toHaveBeenCalledTimes(1);
    expect(show.mock.calls).toEqual([['The recording "A" was cut short.'], ['The recording "B" was cut short.']]);
  });

  it('a failed request or an answer of another shape shows nothing and does not throw', async () => {
    const show = vi.fn();
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    await showRecordingNotices(() => Promise.reject('no bridge'), show);
    resetRecordingNoticesForTest();
    await showRecordingNotices(() => Promise.resolve({ notices: ['x'] }), show);
    expect(show).not.toHaveBeenCalled();
  });
});
