import { toast } from 'sonner';

import { backendApi } from '../../api/backendApi';

/** The project menu's "Show Session in File Manager": opens the file manager on the session folder. */
export async function revealSessionFolder(sessionDir: string): Promise<void> {
  try {
    await backendApi.revealProjectInExplorer(sessionDir);
  } catch (error) {
    console.error('Reveal in explorer error:', error);
    toast.error('Could not open file explorer');
  }
}
