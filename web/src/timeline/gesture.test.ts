import { describe, expect, it } from 'vitest';
import { GestureReports } from './gesture';

function recorder(withHooks: boolean) {
  const log: string[] = [];
  const hooks = withHooks ? { onGestureStart: () => log.push('start'), onGestureEnd: () => log.push('end') } : {};
  const reports = new GestureReports(() => hooks);
  const send = (v: number) => (o?: { transient?: boolean }) => log.push(o?.transient ? `~${v}` : `${v}`);
  return { log, reports, send };
}

describe('gesture reports', () => {
  it('a drag opens one gesture before its first step and closes it at the end', () => {
    const { log, reports, send } = recorder(true);
    reports.begin();
    [1, 2, 3].forEach((v) => reports.report(send(v)));
    reports.end();
    expect(log).toEqual(['start', '~1', '~2', '~3', 'end']);
  });

  it('a drag without a change opens nothing', () => {
    const { log, reports } = recorder(true);
    reports.begin();
    reports.end();
    expect(log).toEqual([]);
  });

  it('a change outside a drag is plain', () => {
    const { log, reports, send } = recorder(true);
    reports.report(send(7));
    expect(log).toEqual(['7']);
  });

  it('without gesture hooks every step is plain', () => {
    const { log, reports, send } = recorder(false);
    reports.begin();
    [1, 2].forEach((v) => reports.report(send(v)));
    reports.end();
    expect(log).toEqual(['1', '2']);
  });
});
