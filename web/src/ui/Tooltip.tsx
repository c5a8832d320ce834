import { cloneElement, isValidElement, type ReactElement } from 'react';

export interface TooltipProps {
  /** The tooltip text. */
  text: string;
  /** One element; it receives the text as its title. */
  children: ReactElement<{ title?: string }>;
}

/** The native tooltip of the page (title attribute) on its one child. */
export function Tooltip({ text, children }: TooltipProps) {
  if (!isValidElement(children)) return children;
  return cloneElement(children, { title: text });
}
