// Ending the application from the page: the program command first, then the
// window itself, then the page, so a failing step never leaves it open.
import type { EditorDeps } from '../state/deps';

export async function executeCloseApp(deps: Pick<EditorDeps, 'exitApp' | 'destroyWindow' | 'closePage'>): Promise<void> {
  console.log('[Tavlet] executeCloseApp invoked - terminating application');
  try {
    await deps.exitApp();
    return;
  } catch (error) {
    console.warn('[Tavlet] exit_app IPC failed, attempting window destroy fallback:', error);
  }
  try {
    await deps.destroyWindow();
  } catch (error) {
    console.error('[Tavlet] Window destroy failed:', error);
    try {
      deps.closePage();
    } catch {
      // Nothing is left to try.
    }
  }
}
